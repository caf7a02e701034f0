#pragma once
// What every program start of this platform shares: posix_spawn settings that give the child
// default signal handling and only the descriptors meant for it, and the environment through
// which a started program receives its exact argument text.
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/status.h"

namespace platform::spawn {

// posix_spawn attributes and file actions, released on destruction. The child starts with
// default signal handling and nothing blocked, whatever this process ignores or blocks.
class SpawnSetup {
 public:
  SpawnSetup();
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool change_directory(const std::string& folder);
  // Closes every descriptor from `first` on in the child. File actions run in order, so this
  // comes after any dup2 that places a descriptor below `first`.
  void pass_descriptors_below(int first);

  posix_spawn_file_actions_t* actions() { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// This process's environment for a child started with `command_line` split into `args`: the
// argument hand-over variables (the exact text, and argv as this process split it) replace any
// inherited ones, and each of `extra` (name, value) replaces a variable of that name.
std::vector<std::string> child_environment(const std::string& command_line, const std::vector<std::string>& args,
                                           const std::vector<std::pair<std::string, std::string>>& extra = {});

// Starts `command_line` as every program start of this platform does: the program found as
// start_process() finds it, the working folder of `options`, only the standard descriptors, the
// child environment above. Defined beside start_process() (process.cpp).
Result<pid_t> spawn_command_line(const std::string& command_line, const StartOptions& options);

// argv/envp arrays over the strings (which must outlive them), ended by a null pointer.
std::vector<char*> pointers_to(std::vector<std::string>& strings);

}  // namespace platform::spawn
