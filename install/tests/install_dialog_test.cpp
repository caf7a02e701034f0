// The install dialog's behaviour, behind a recording view, against a real machine.
#include <gtest/gtest.h>

#include "install_flows.h"
#include "install_steps.h"
#include "support/installation_fixture.h"

namespace install {
namespace {

using platform::RootKey;

// Records each call in a public field. chosen is what choose_folder returns, and nullopt stands
// for a cancelled browse.
class RecordingView : public InstallDialogView {
 public:
  std::string title, message, field;
  std::optional<std::string> chosen;
  bool finished = false, closed = false;
  std::string browse_title, browse_start;

  void set_title(const std::string& t) override { title = t; }
  void set_message(const std::string& text) override { message = text; }
  void set_folder(const std::string& folder) override { field = folder; }
  std::string folder() const override { return field; }
  std::optional<std::string> choose_folder(const std::string& t, const std::string& start) override {
    browse_title = t;
    browse_start = start;
    return chosen;
  }
  void show_finished() override { finished = true; }
  void close() override { closed = true; }
};

// dialog_ is declared last, so context_, extend_ and view_ are already constructed when it binds
// to them.
class InstallDialogBehaviour : public testing_support::InstallationTest {
 protected:
  InstallDialogBehaviour() : context_(context()) {
    extend_.title = "Lab Setup";
    extend_.version = "3.1.4";
    // The settings key holds a Port Number before any install. The rollback test checks that even
    // this key is gone afterwards.
    registry_.set_dword(RootKey::LocalMachine, kSettingsKey, "Port Number", port_);
  }
  InstallerContext context_;
  ExtendSettings extend_;
  RecordingView view_;
  InstallDialog dialog_{context_, extend_, view_};
};

// The title comes from extend_. The field shows the default install folder without its final
// separator.
TEST_F(InstallDialogBehaviour, OpensWithTheTitleTheRequestAndTheDefaultFolder) {
  dialog_.open();
  EXPECT_EQ(view_.title, "Lab Setup");
  EXPECT_EQ(view_.message, "Please input the folder path which install files");
  EXPECT_EQ(view_.field, without_final_separator(install_folder()));
}

TEST_F(InstallDialogBehaviour, BrowseReplacesTheFieldWithTheChosenFolder) {
  dialog_.open();
  view_.chosen = root() + "/Chosen";
  // The browse starts from the current field's content. Its result replaces the field only when a
  // folder was chosen.
  dialog_.browse();
  EXPECT_EQ(view_.browse_title, "Select install folder");
  EXPECT_EQ(view_.browse_start, without_final_separator(install_folder()));
  EXPECT_EQ(view_.field, root() + "/Chosen");
  view_.chosen.reset();
  dialog_.browse();  // cancelled: the field stays
  EXPECT_EQ(view_.field, root() + "/Chosen");
}

// Three refused folders: all blanks, a path under a plain file, and the machine's own directory.
// Each leaves a message and changes neither the dialog's state nor the registry.
TEST_F(InstallDialogBehaviour, AnEmptyOrUncreatableFolderIsReportedAndTheDialogStays) {
  dialog_.open();
  const auto before = testing_support::snapshot(registry_);
  view_.field = "   ";
  dialog_.install();
  EXPECT_EQ(view_.message, "Please Input Install Folder!");
  put(root() + "/plain-file", "x");
  view_.field = root() + "/plain-file/Zentari";
  dialog_.install();
  EXPECT_EQ(view_.message, "Can't Create that Directory!");
  view_.field = machine_.directory();  // would take the machine with it
  dialog_.install();
  EXPECT_EQ(view_.message, "Can't Create that Directory!");
  EXPECT_FALSE(view_.closed);
  EXPECT_FALSE(view_.finished);
  // The snapshot comparison covers the whole registry, so any write made during a refused install
  // fails the test.
  EXPECT_EQ(testing_support::snapshot(registry_), before);
}

TEST_F(InstallDialogBehaviour, InstallsIntoTheChosenFolderWithAnUninstallEntry) {
  // An entry for an older version is replaced by the new version's entry. Unrelated entries are
  // left alone.
  registry_.create_key(RootKey::LocalMachine, std::string(kUninstallKey) + "\\Zentari 2.0");
  registry_.create_key(RootKey::LocalMachine, std::string(kUninstallKey) + "\\Other Product");
  const std::string profile =
      "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile";
  registry_.set_dword(RootKey::LocalMachine, profile, "EnableFirewall", 1);
  // Answering "no" to the firewall question means no AuthorizedApplications list is created,
  // although the firewall is on.
  messages_.answer = false;  // no firewall exceptions, please
  dialog_.open();
  const std::string folder = root() + "/My Programs/Zentari";
  // Trailing blanks in the field are dropped: "Install Dir" below is stored without them.
  view_.field = folder + "  ";
  dialog_.install();

  EXPECT_EQ(view_.message, "Install Complete!");
  EXPECT_TRUE(view_.finished);
  EXPECT_FALSE(view_.closed);
  EXPECT_EQ(dialog_.result(), kStepOk);
  EXPECT_TRUE(platform::fs::exists(folder + "/uninstall"));
  EXPECT_EQ(machine_test::listed(registry_.sub_keys(RootKey::LocalMachine, kUninstallKey)),
            (std::vector<std::string>{"Other Product", "Zentari 3.1.4"}));
  const std::string entry = std::string(kUninstallKey) + "\\Zentari 3.1.4";
  // The uninstall command quotes the program and passes "-r" with the folder and its final
  // separator, the form parse_uninstall_arguments reads.
  EXPECT_EQ(registry_.get_value(RootKey::LocalMachine, entry, "UninstallString")->as_string(),
            "\"" + folder + "/uninstall\" -r " + folder + "/");
  EXPECT_EQ(registry_.get_value(RootKey::LocalMachine, entry, "DisplayName")->as_string(), "Zentari 3.1.4");
  EXPECT_EQ(registry_.get_value(RootKey::LocalMachine, kSettingsKey, "Install Dir")->as_string(), folder);
  // A folder with a blank is quoted in the service's command line.
  EXPECT_EQ(registry_.get_value(RootKey::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\KalviSvc", "ImagePath")
                ->as_string(),
            "\"" + folder + "/Sundrel.exe\"");
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{std::string("Question? ") + kAskFirewall}));
  EXPECT_FALSE(registry_.key_exists(RootKey::LocalMachine, profile + "\\AuthorizedApplications\\List"));
}

TEST_F(InstallDialogBehaviour, AFailedStepIsShownRolledBackAndEndsTheDialog) {
  // Without the scheduler's program on the media, the service cannot start. The install is rolled
  // back: the folder, the uninstall entries and the whole settings key are gone, including the
  // value the constructor set.
  platform::fs::remove_file(media_ + "files/Sundrel");
  dialog_.open();
  const std::string folder = root() + "/Zentari";
  view_.field = folder;
  dialog_.install();
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{"Error: Cannot Start Service"}));
  EXPECT_TRUE(view_.closed);
  EXPECT_FALSE(view_.finished);
  EXPECT_FALSE(platform::fs::exists(folder));
  EXPECT_TRUE(machine_test::listed(registry_.sub_keys(RootKey::LocalMachine, kUninstallKey)).empty());
  EXPECT_FALSE(registry_.key_exists(RootKey::LocalMachine, kSettingsKey));
}

}  // namespace
}  // namespace install
