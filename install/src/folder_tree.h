#pragma once
// Deleting a folder tree in the three ways installation and removal need it. The walk never
// follows a symbolic link, so it stays inside the folder it was given.
#include <string>

namespace install {

enum class TreeMode {
  Everything,         // every file and every folder, the folder itself included
  FilesKeepFolders,   // every file; the folders stay (before copying over an installation)
  KeepDataSettings,   // every file whose name holds neither ".dat" nor ".ini"; emptied folders go
};

// False when something that should have gone is still there.
bool delete_tree(const std::string& folder, TreeMode mode);

}  // namespace install
