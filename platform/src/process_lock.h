#pragma once
// An exclusive lock shared between processes, released when the object dies and when its holder
// dies (a killed writer never blocks the others). Internal to the platform library: the INI files
// lock their folder, the spooler its lock file. Each operating system implements acquire().
#include <memory>
#include <string>

namespace platform {

class ProcessLock {
 public:
  enum class Target {
    Folder,  // the folder itself: nothing is created beside the files it guards
    File,    // a lock file, created when missing
  };
  // Waits until the lock is held. held() is false when the target cannot be opened; reason()
  // then says why.
  ProcessLock(const std::string& path, Target target);
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  bool held() const { return impl_ != nullptr; }
  const std::string& reason() const { return reason_; }

 private:
  struct Impl;  // the system's handle
  std::unique_ptr<Impl> impl_;
  std::string reason_;
};

}  // namespace platform
