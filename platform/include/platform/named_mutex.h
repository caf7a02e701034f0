#pragma once
// Named mutexes of the emulated machine: lock files under <machine>/objects. The object exists
// while any process holds it open, and dies with the last holder, as a Windows mutex is abandoned.
// "Global\" names share the one namespace of the machine.
#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

class Machine;

class ZENTARI_PLATFORM_API NamedMutex {
 public:
  // Creates or opens the named object, held open until the handle is closed or destroyed;
  // already_existed() tells that another holder had it open before. Fails when the object cannot
  // be created at all (an empty name, an objects folder the system refuses).
  static Result<NamedMutex> create(const Machine& machine, const std::string& name, bool initially_owned);
  // Whether any process holds the named object open.
  static bool exists(const Machine& machine, const std::string& name);

  NamedMutex(NamedMutex&&) noexcept;
  NamedMutex& operator=(NamedMutex&&) noexcept;
  ~NamedMutex();

  bool already_existed() const { return already_existed_; }
  // Closes the handle early (the destructor does the same).
  void close();

 private:
  NamedMutex();
  struct Handle;  // the system's hold on the named object
  std::unique_ptr<Handle> handle_;
  bool already_existed_ = false;
};

}  // namespace platform
