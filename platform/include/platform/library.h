#pragma once
// Loadable components keep their Windows names: a request for "X.dll" loads "X.so". A bare name is
// looked for beside the executable, then in the current directory; a name with a folder is taken
// as it stands (either separator, any case).
#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/status.h"

namespace platform {

class ZENTARI_PLATFORM_API Library {
 public:
  // The loaded library; NotFound when no file answers to the name, Unavailable when the file
  // does not load. The library is released when the object goes.
  static Result<Library> load(const std::string& name);
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The entry point, or nullptr when the library does not export it.
  void* symbol(const std::string& name) const;
  template <typename F>
  F function(const std::string& name) const {
    return reinterpret_cast<F>(symbol(name));
  }
  const std::string& path() const { return path_; }

 private:
  Library(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

// The file a name would load, without loading it ("" when not found).
ZENTARI_PLATFORM_API std::string library_file_for(const std::string& name);

// The file name a component name loads on this system, without looking for it: "RIRARER" and
// "RIRARER.dll" give "RIRARER.so" here; a name with another extension stays as it is.
ZENTARI_PLATFORM_API std::string library_file_name(const std::string& name);

}  // namespace platform
