// The silent install and the install dialog's behaviour (see install_flows.h).
#include "install_flows.h"

#include <cstdio>

#include "install_folders.h"
#include "install_names.h"
#include "install_steps.h"
#include "platform/fs.h"
#include "silent_settings.h"

namespace install {

int run_silent_install(InstallerContext& context, const ExtendSettings& extend, const std::string& option_text) {
  // Options are parsed before anything changes, so a bad option string returns kResultBadInput
  // with nothing touched.
  const ParsedOptions parsed = parse_silent_options(option_text);
  if (!parsed.ok) {
    std::fprintf(stderr, "install: %s; nothing was changed\n", parsed.error.c_str());
    return kResultBadInput;
  }
  // Old uninstall entries are removed before the settings are written, also for a settings-only
  // run.
  remove_old_uninstall_entries(context);
  const SilentSettingsResult settings = apply_silent_settings(context.registry, parsed.options);
  if (!settings.ok) {
    std::fprintf(stderr, "install: the settings cannot be written to the registry\n");
    return kSilentRegistryFailure;
  }
  // A settings-only run skips the folder check, the copy and the registration, but still reaches
  // the firewall step.
  if (!settings.settings_only) {
    std::string why;
    // An unsafe folder returns kStepCannotCopy without a rollback, because nothing has been copied
    // yet.
    if (!is_safe_install_folder(context.folders.install, context.machine, context.folders.source, &why)) {
      std::fprintf(stderr, "install: %s\n", why.c_str());
      return kStepCannotCopy;
    }
    if (int result = run_copy_step(context, extend); result != kStepOk) {
      std::fprintf(stderr, "install: %s; the installation is rolled back\n", step_message(result).c_str());
      // Each failure rolls back as far as the step that failed, then returns that step's result.
      roll_back(context, extend, RollbackLevel::AfterCopy);
      return result;
    }
    if (int result = run_registration_step(context, extend, false); result != kStepOk) {
      std::fprintf(stderr, "install: %s; the installation is rolled back\n", step_message(result).c_str());
      roll_back(context, extend, RollbackLevel::AfterRegistration);
      return result;
    }
  }
  run_firewall_step(context, false);
  return kStepOk;
}

void InstallDialog::open() {
  // The view keeps its own caption when no title was set.
  if (extend_.title) view_.set_title(*extend_.title);
  view_.set_message(kAskForFolder);
  // The folder is shown without its final separator; install() adds it back through folder_text.
  view_.set_folder(without_final_separator(context_.folders.install));
}

void InstallDialog::browse() {
  // Cancelling the selection leaves the shown folder as it was.
  if (auto chosen = view_.choose_folder(kSelectFolderTitle, view_.folder())) view_.set_folder(*chosen);
}

void InstallDialog::install() {
  std::string text = view_.folder();
  // The text is cut to 260 characters before trailing spaces are stripped, so "C:\\App   " becomes
  // "C:\\App".
  if (text.size() > kMaxFolderChars) text.resize(kMaxFolderChars);
  // Trailing blanks would end up inside every file name of the installation.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) {
    view_.set_message(kEmptyFolder);
    return;
  }
  const std::string folder = folder_text(text);
  std::string why;
  if (!is_safe_install_folder(folder, context_.machine, context_.folders.source, &why) ||
      !platform::fs::make_directories(folder)) {
    // why stays empty when only make_directories failed, so only a safety reason is printed.
    if (!why.empty()) std::fprintf(stderr, "install: %s\n", why.c_str());
    view_.set_message(kCannotCreateFolder);
    return;
  }
  // The context keeps its previous folder unless the checks and the folder creation succeeded.
  context_.folders.install = folder;
  remove_old_uninstall_entries(context_);
  result_ = run_copy_step(context_, extend_);
  // level follows the last step attempted: AfterCopy when the copy fails, AfterRegistration when
  // registration fails.
  RollbackLevel level = RollbackLevel::AfterCopy;
  if (result_ == kStepOk) {
    result_ = run_registration_step(context_, extend_, true);
    level = RollbackLevel::AfterRegistration;
  }
  if (result_ != kStepOk) {
    // The error is shown before the rollback, and the dialog then closes; result_ keeps the
    // failing code.
    context_.messages.show(step_message(result_), kCaptionError, MessageIcon::Warning);
    roll_back(context_, extend_, level);
    view_.close();
    return;
  }
  // Asks the user before adding the firewall exceptions.
  run_firewall_step(context_, true);
  view_.set_message(kInstallComplete);
  view_.show_finished();
}

}  // namespace install
