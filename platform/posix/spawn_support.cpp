/*
 * Readies the pieces of a posix_spawn call. SpawnSetup owns the attributes and file actions.
 * child_environment builds the child's NAME=value list, including the argument hand-over
 * variables. pointers_to makes null-ended char* arrays over those strings, so the strings must
 * outlive the spawn.
 */
#include "spawn_support.h"

#include <signal.h>

#include "platform/process.h"

extern char** environ;

namespace platform::spawn {
namespace {

constexpr const char* kArgumentTextVariable = "ZENTARI_ARGUMENT_TEXT";
constexpr const char* kArgumentArgvVariable = "ZENTARI_ARGUMENT_ARGV";

// Joins args[from..] with single blanks: {"p","a b","c"} from 1 gives "a b c", and fewer than
// from+1 elements give an empty string.
std::string join_with_blanks(const std::vector<std::string>& args, std::size_t from) {
  std::string joined;
  for (std::size_t i = from; i < args.size(); ++i) {
    if (i > from) joined += ' ';
    joined += args[i];
  }
  return joined;
}

}  // namespace

SpawnSetup::SpawnSetup() {
  ::posix_spawnattr_init(&attributes_);
  ::posix_spawn_file_actions_init(&actions_);
  // Every signal is reset to its default action in the child and none is blocked; these attribute
  // settings only take effect because the two flags below are set.
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attributes_, &all);
  ::posix_spawnattr_setsigmask(&attributes_, &none);
  ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

SpawnSetup::~SpawnSetup() {
  ::posix_spawn_file_actions_destroy(&actions_);
  ::posix_spawnattr_destroy(&attributes_);
}

bool SpawnSetup::change_directory(const std::string& folder) {
  return ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()) == 0;
}

void SpawnSetup::pass_descriptors_below(int first) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // An inherited descriptor would keep a lock file (a named mutex) or a socket of this process
  // alive in the child.
  ::posix_spawn_file_actions_addclosefrom_np(&actions_, first);
#else
  (void)first;
#endif
}

std::vector<std::string> child_environment(const std::string& command_line, const std::vector<std::string>& args,
                                           const std::vector<std::pair<std::string, std::string>>& extra) {
  // An inherited entry is dropped when it starts with any set name plus "=". The set is then
  // appended in order: extra first, the two hand-over variables last.
  std::vector<std::pair<std::string, std::string>> set = extra;
  set.emplace_back(kArgumentTextVariable, argument_text_of(command_line));
  set.emplace_back(kArgumentArgvVariable, join_with_blanks(args, 1));
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string variable = *entry;
    bool replaced = false;
    for (const auto& [name, value] : set) replaced = replaced || variable.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(std::move(variable));
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace platform::spawn
