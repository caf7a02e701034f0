// The roles by file name, the uninstaller's arguments, and deleting folder trees.
#include <gtest/gtest.h>

#include "folder_tree.h"
#include "install_folders.h"
#include "installer_role.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "uninstall.h"

namespace install {
namespace {

// Tests three parts of the installer against tables and a temporary folder tree. role_of picks a
// role from the last component of a path with either separator, ignoring case and an optional
// ".exe", and any other name is illegal. parse_uninstall_arguments accepts only an empty line,
// "-h", or "-r" followed by a folder. delete_tree runs in three modes over files that the
// FolderTree fixture writes. is_safe_install_folder refuses folders whose removal would take in
// the root, the machine directory or its parents.
TEST(InstallerRole, ChosenByTheFileNameWithoutRegardToCase) {
  const struct {
    const char* path;
    Role role;
  } cases[] = {{"/media/Install", Role::Installer},
               {"/media/INSTALL.EXE", Role::Installer},
               {"C:\\setup\\install.exe", Role::Installer},
               {"/opt/Zentari/uninstall", Role::UninstallFirstPhase},
               {"/opt/Zentari/Uninstall.exe", Role::UninstallFirstPhase},
               {"/tmp/unins", Role::UninstallSecondPhase},
               {"/tmp/UNINS.exe", Role::UninstallSecondPhase},
               {"/media/setup", Role::IllegalName},
               {"/media/install2", Role::IllegalName},
               {"/media/Install.exe.bak", Role::IllegalName}};
  // The path is streamed after each check, so a failure names the case that broke.
  for (const auto& c : cases) EXPECT_EQ(role_of(c.path), c.role) << c.path;
}

// Surrounding blanks are trimmed but inner blanks stay, and the folder gains a trailing slash: "
// -r /opt/My Programs/Zentari  " gives "/opt/My Programs/Zentari/". "-r" with no folder, an
// unknown switch or a bare path makes run false.
TEST(UninstallArguments, OnlyTheKnownFormsRun) {
  const struct {
    const char* text;
    bool run;
    bool ask;
    const char* folder;
  } cases[] = {{"", true, true, ""},
               {"   ", true, true, ""},
               {"-r /opt/Velmora/Zentari/", true, true, "/opt/Velmora/Zentari/"},
               {"  -r /opt/My Programs/Zentari  ", true, true, "/opt/My Programs/Zentari/"},
               {"-h", true, false, ""},
               {"-r", false, true, ""},
               {"-r   ", false, true, ""},
               {"-x /opt", false, true, ""},
               {"/opt/Zentari", false, true, ""}};
  for (const auto& c : cases) {
    const UninstallRequest r = parse_uninstall_arguments(c.text);
    EXPECT_EQ(r.run, c.run) << c.text;
    // ask and folder are compared only for requests that run, so the refused rows leave those two
    // fields unchecked.
    if (!r.run) continue;
    EXPECT_EQ(r.ask, c.ask) << c.text;
    EXPECT_EQ(r.folder, c.folder) << c.text;
  }
}

// root_ is a subfolder of the temporary directory, and it exists only once put has written
// something into it.
class FolderTree : public testing::Test {
 protected:
  std::string at(const std::string& name) { return platform::fs::join(root_, name); }
  // The parent folders are made first so that nested names such as "logs/a.log" can be written;
  // each file holds the single byte "x".
  void put(const std::string& name) {
    platform::fs::make_directories(platform::fs::directory_of(at(name)));
    platform::fs::write_file_atomic(at(name), "x");
  }
  // temp_ must be declared before root_, because members are initialised in declaration order and
  // root_ is built from temp_.path().
  platform::fs::TempDirectory temp_{"folder-tree"};
  std::string root_ = platform::fs::join(temp_.path(), "Zentari");
};

// The expectations show case-sensitive matching: "Ravlin.dat" stays and "RAVLIN.DAT" goes.
// "notification.dat.bak" stays although it does not end in ".dat". "logs" is removed once emptied,
// and "data" stays because it still holds keep.ini. The expected list is written in byte order,
// with capitals first.
TEST_F(FolderTree, KeepModeKeepsDataAndSettingsNamesAndRemovesEmptiedFolders) {
  for (const char* name : {"orvek", "Ravlin.dat", "Dovrin.ini", "notification.dat.bak", "RAVLIN.DAT", "logs/a.log",
                           "data/keep.ini"}) {
    put(name);
  }
  EXPECT_TRUE(delete_tree(root_, TreeMode::KeepDataSettings));
  EXPECT_EQ(platform::fs::list_directory(root_),
            (std::vector<std::string>{"Dovrin.ini", "Ravlin.dat", "data", "notification.dat.bak"}));
  EXPECT_EQ(platform::fs::list_directory(at("data")), (std::vector<std::string>{"keep.ini"}));
}

// In this mode files go and every folder stays, even one left empty like "logs".
TEST_F(FolderTree, FilesModeKeepsTheFolders) {
  put("orvek");
  put("logs/a.log");
  EXPECT_TRUE(delete_tree(root_, TreeMode::FilesKeepFolders));
  EXPECT_EQ(platform::fs::list_directory(root_), (std::vector<std::string>{"logs"}));
  EXPECT_TRUE(platform::fs::list_directory(at("logs")).empty());
}

TEST_F(FolderTree, EverythingModeNeverFollowsALinkOutOfTheTree) {
  const std::string outside = platform::fs::join(temp_.path(), "outside");
  platform::fs::make_directories(outside);
  platform::fs::write_file_atomic(platform::fs::join(outside, "precious"), "keep me");
  put("orvek");
  // A symbolic link is made through the shell, and the single quotes keep paths with blanks
  // intact. Removing the tree must delete the link itself and nothing it points to.
  ASSERT_EQ(std::system(("ln -s '" + outside + "' '" + at("link") + "'").c_str()), 0);
  EXPECT_TRUE(delete_tree(root_, TreeMode::Everything));
  EXPECT_FALSE(platform::fs::exists(root_));
  EXPECT_TRUE(platform::fs::exists(platform::fs::join(outside, "precious")));
}

// "/" is refused. temp.path() is refused because it contains the machine directory, which the
// message names. The machine directory itself is refused, as is media/.., which resolves to
// temp.path(). A folder nested inside the machine directory is accepted, and so is one outside it.
TEST(InstallFolderSafety, RefusesFoldersWhoseDeletionWouldReachTooFar) {
  platform::fs::TempDirectory temp("folder-safety");
  const platform::Machine machine(platform::fs::join(temp.path(), "machine"));
  const std::string media = platform::fs::join(temp.path(), "media");
  std::string why;
  EXPECT_FALSE(is_safe_install_folder("/", machine, media, &why));
  EXPECT_FALSE(is_safe_install_folder(temp.path(), machine, media, &why));
  EXPECT_NE(why.find("machine directory"), std::string::npos);
  EXPECT_FALSE(is_safe_install_folder(machine.directory() + "/", machine, media, &why));
  EXPECT_FALSE(is_safe_install_folder(platform::fs::join(media, ".."), machine, media, &why));
  EXPECT_TRUE(is_safe_install_folder(platform::fs::join(machine.directory(), "programs/Velmora/Zentari/"), machine,
                                     media, &why));
  EXPECT_TRUE(is_safe_install_folder(platform::fs::join(temp.path(), "elsewhere/Zentari"), machine, media, &why));
}

}  // namespace
}  // namespace install
