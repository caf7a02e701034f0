// Loadable components: Windows library names mapped to shared objects, loaded with dlopen.
#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

#include "platform/fs.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr const char* kWindowsLibrarySuffix = ".dll";
constexpr const char* kSharedObjectSuffix = ".so";

using text::ends_with_ignoring_case;

// "X.dll" -> "X.so"; a name without an extension gets ".so", as a Windows loader adds ".dll".
std::string shared_object_name(const std::string& name) {
  const std::string suffix = kWindowsLibrarySuffix;
  if (ends_with_ignoring_case(name, suffix)) return name.substr(0, name.size() - suffix.size()) + kSharedObjectSuffix;
  // Only the file-name part is checked for a dot. For example, "libs.v2/print" still becomes
  // "libs.v2/print.so", while "print.ocx" is returned unchanged.
  if (fs::file_name_of(name).find('.') == std::string::npos) return name + kSharedObjectSuffix;
  return name;
}

bool is_regular_file(const std::string& path) {
  struct stat st{};
  // stat follows symbolic links, so a link to a regular file also counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An absolute path (or one with a folder part), so dlopen never searches its own path list.
std::string with_folder(const std::string& path) {
  if (path.find('/') != std::string::npos) return path;
  // A bare "print.so" becomes "<current directory>/print.so".
  return fs::join(fs::current_directory(), path);
}

}  // namespace

// Maps the name only; unlike library_file_for, it does not look for the file.
std::string library_file_name(const std::string& name) { return shared_object_name(name); }

// Gives the path to load, or "" when no regular file is found. A name with a folder part is used
// as given. A bare name is looked for beside the executable first, then in the current directory,
// and the first regular file found wins.
std::string library_file_for(const std::string& name) {
  if (name.empty()) return "";
  const std::string file = shared_object_name(name);
  if (file.find_first_of("/\\") != std::string::npos) {
    std::string path = fs::resolve(file);
    return is_regular_file(path) ? with_folder(path) : "";
  }
  for (const std::string& folder : {fs::executable_directory(), fs::current_directory()}) {
    // An unknown folder comes back as "" and is skipped, so join never turns the result into a
    // bare relative name.
    if (folder.empty()) continue;
    std::string path = fs::resolve(fs::join(folder, file));
    if (is_regular_file(path)) return path;
  }
  return "";
}

Result<Library> Library::load(const std::string& name) {
  const std::string path = library_file_for(name);
  if (path.empty()) return Status::error(Status::Code::NotFound, "library not found: " + name);
  // RTLD_NOW resolves every symbol during the load, so a missing dependency fails here rather than
  // at a later call. RTLD_LOCAL keeps this library's symbols out of the lookups made for libraries
  // loaded later.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return Status::error(Status::Code::Unavailable,
                         "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error"));
  }
  return Library(handle, path);
}

// The moved-from object is left with a null handle, so its destructor does not close the library.
Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    // Any library this object already held is closed before it takes over the other's handle.
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

Library::~Library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* Library::symbol(const std::string& name) const {
  if (handle_ == nullptr || name.empty()) return nullptr;
  ::dlerror();  // clear an earlier error
  // A null result can mean the symbol is missing or that its value is null; after the clear above,
  // dlerror tells these two apart.
  return ::dlsym(handle_, name.c_str());
}

}  // namespace platform
