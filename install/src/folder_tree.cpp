// Deleting folder trees (see folder_tree.h).
#include "folder_tree.h"

#include "platform/fs.h"

namespace install {
namespace {

// The test looks for a substring anywhere in the name, so "log.data.bak" is kept too, while
// "A.INI" is deleted.
bool keeps(const std::string& name, TreeMode mode) {
  // Compared with case, as the names were given.
  return mode == TreeMode::KeepDataSettings &&
         (name.find(".dat") != std::string::npos || name.find(".ini") != std::string::npos);
}

}  // namespace

bool delete_tree(const std::string& folder, TreeMode mode) {
  // An empty path, or one that is not a folder, counts as done only when nothing exists there; a
  // file at that path gives false.
  if (folder.empty() || !platform::fs::is_folder_entry(folder)) return !platform::fs::exists(folder);
  bool ok = true;
  for (const std::string& name : platform::fs::list_directory(folder)) {
    const std::string path = platform::fs::join(folder, name);
    if (platform::fs::is_folder_entry(path)) {
      // The call comes before "&& ok" so that an earlier failure does not skip the rest of the
      // walk.
      ok = delete_tree(path, mode) && ok;
      continue;
    }
    if (keeps(name, mode)) continue;
    // Cleared first so that read-only files can be removed as well.
    platform::fs::make_writable(path);
    ok = platform::fs::remove_file(path) && ok;
  }
  if (mode == TreeMode::FilesKeepFolders) return ok;
  // A folder still holding kept files or subfolders is left in place, and that is not a failure.
  if (mode == TreeMode::KeepDataSettings && !platform::fs::list_directory(folder).empty()) return ok;
  // Success also requires that the folder is really gone afterwards.
  return platform::fs::remove_tree(folder) && !platform::fs::exists(folder) && ok;
}

}  // namespace install
