#pragma once
// The installer's two ways of installing, once its context is set up: the silent install driven
// by options, and the install dialog's behaviour behind a small view interface.
#include <optional>
#include <string>

#include "extend_settings.h"
#include "installer_context.h"
#include "silent_options.h"

namespace install {

// Runs a silent install and returns its exit code: kStepOk, the failing step's result (after its
// rollback), kSilentRegistryFailure or kResultBadInput.
int run_silent_install(InstallerContext& context, const ExtendSettings& extend, const std::string& option_text);

// What the install dialog shows; the view only displays and forwards input.
class InstallDialogView {
 public:
  virtual ~InstallDialogView() = default;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_message(const std::string& text) = 0;
  virtual void set_folder(const std::string& folder) = 0;
  virtual std::string folder() const = 0;
  // A folder selection window starting at `start`; nullopt when cancelled.
  virtual std::optional<std::string> choose_folder(const std::string& title, const std::string& start) = 0;
  // Hides every control except the message line and shows "Finish".
  virtual void show_finished() = 0;
  virtual void close() = 0;
};

inline constexpr const char* kAskForFolder = "Please input the folder path which install files";
inline constexpr const char* kEmptyFolder = "Please Input Install Folder!";
inline constexpr const char* kCannotCreateFolder = "Can't Create that Directory!";
inline constexpr const char* kInstallComplete = "Install Complete!";
inline constexpr const char* kSelectFolderTitle = "Select install folder";

class InstallDialog {
 public:
  InstallDialog(InstallerContext& context, const ExtendSettings& extend, InstallDialogView& view)
      : context_(context), extend_(extend), view_(view) {}

  void open();
  void browse();
  void install();
  void cancel() { view_.close(); }
  void finish() { view_.close(); }

  // The result of the last installation attempt (kStepOk after a complete one, 0 before any).
  int result() const { return result_; }

 private:
  InstallerContext& context_;
  const ExtendSettings& extend_;
  InstallDialogView& view_;
  int result_ = 0;
};

}  // namespace install
