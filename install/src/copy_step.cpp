// The copy step: the files of the media's "files" folder into the installation folder, the driver
// into the system folder, the settings program, the firewall library and the uninstaller beside
// them, then the extension's programs and deletions.
#include <cstdio>

#include "folder_tree.h"
#include "install_folders.h"
#include "install_names.h"
#include "install_steps.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace install {
namespace {

// Both names are lower-cased in ASCII and lose a trailing ".exe", so "AGENT.EXE" matches "agent";
// a bare ".exe" keeps its suffix, because only names longer than four characters are cut.
bool same_program(const std::string& file_name, const std::string& program) {
  auto fold = [](std::string text) {
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (text.size() > 4 && text.compare(text.size() - 4, 4, ".exe") == 0) text.resize(text.size() - 4);
    return text;
  };
  return fold(file_name) == fold(program);
}

// Copies over a target that may be read-only, and leaves the copy writable.
platform::Status copy_into(const std::string& from, const std::string& to) {
  // Clearing read-only first lets a protected target be overwritten; clearing it again leaves the
  // copy writable whatever the source's attributes were.
  platform::fs::make_writable(to);
  platform::Status copied = platform::fs::copy_file(from, to);
  platform::fs::make_writable(to);
  return copied;
}

// A failure of the fixed copies: the system's reason first, then where it happened.
int fixed_copy_failure(InstallerContext& context, const platform::Status& failure, const char* position) {
  // The system's message comes first, captioned with its code, then the position message, in that
  // order.
  context.messages.show(failure.message(), "Error " + std::to_string(failure.system_code()), MessageIcon::Error);
  context.messages.show(position, kCaptionCopyError, MessageIcon::Warning);
  return kStepCannotCopy;
}

// Stops what runs from an earlier installation before its files go: the agent removes itself,
// the service host's service is stopped and deleted.
void stop_earlier_installation(InstallerContext& context, const std::vector<std::string>& names) {
  const std::string& install = context.folders.install;
  for (const std::string& name : names) {
    const std::string target = platform::fs::join(install, name);
    // Only plain files already in the installation folder are considered, so a first install stops
    // nothing.
    if (!platform::fs::exists(target) || platform::fs::is_folder_entry(target)) continue;
    if (same_program(name, kAgentProgram)) {
      // The agent removes itself, and the step waits until its service has disappeared before its
      // files are deleted.
      context.programs.run_and_wait(target, "-remove", kAgentWaitMs);
      context.services.wait_until_gone(kAgentService);
    } else if (same_program(name, kSchedulerProgram)) {
      context.services.stop(kSchedulerService);
      context.services.remove(kSchedulerService);
    }
  }
}

void run_extension(InstallerContext& context, const ExtendSettings& extend) {
  const std::string& install = context.folders.install;
  for (const std::string& name : platform::fs::list_directory(install)) {
    for (const ExecuteEntry& entry : extend.execute) {
      // A file matches by folded program name or exactly; the first matching entry is opened and
      // the break keeps one run per file.
      if (!same_program(name, entry.file) && name != entry.file) continue;
      const std::string program = platform::fs::join(install, name);
      if (!context.programs.open(program, entry.parameters)) {
        std::fprintf(stderr, "install: cannot open %s with \"%s\"\n", program.c_str(), entry.parameters.c_str());
      }
      break;
    }
  }
  // The wait happens even when no program was opened.
  context.clock.sleep_ms(extend.wait_after_execution_ms);
  for (const std::string& name : extend.delete_files) {
    const std::string path = platform::fs::join(install, name);
    // Deletions go in order; the first that fails (missing, a folder, or remove failing) ends the
    // rest.
    if (!platform::fs::exists(path) || platform::fs::is_folder_entry(path) || !platform::fs::remove_file(path)) {
      std::fprintf(stderr, "install: cannot delete %s; the remaining deletions are skipped\n", path.c_str());
      break;
    }
  }
}

}  // namespace

int run_copy_step(InstallerContext& context, const ExtendSettings& extend) {
  const InstallFolders& folders = context.folders;
  const std::string files = folder_text(folders.source + kFilesFolder);
  platform::fs::make_directories(folders.install);
  if (!platform::fs::is_folder_entry(files)) {
    std::fprintf(stderr, "install: the folder %s cannot be listed\n", files.c_str());
    return kStepCannotCopy;
  }
  std::vector<std::string> names;
  for (const std::string& name : platform::fs::list_directory(files)) {
    // Only plain files at the top of "files" are copied; subfolders are skipped.
    if (!platform::fs::is_folder_entry(files + name)) names.push_back(name);
  }

  // Running programs are stopped before the folder's files are deleted and replaced.
  stop_earlier_installation(context, names);
  delete_tree(folders.install, TreeMode::FilesKeepFolders);

  for (const std::string& name : names) {
    const std::string target = folders.install + name;
    const platform::Status copied = copy_into(files + name, target);
    // A copy that reports success yet leaves no target is still a failure, reported as "cannot
    // copy" with the name.
    if (!copied || !platform::fs::exists(target)) {
      std::fprintf(stderr, "install: %s\n", copied ? ("cannot copy " + name).c_str() : copied.message().c_str());
      return kStepCannotCopy;
    }
  }

  // The last failure of the fixed copies is the one shown; "file not found" when nothing failed
  // yet the file is missing.
  platform::Status failure = platform::Status::system_error(platform::Status::Code::NotFound,
                                                            "The system cannot find the file specified.", 2);
  auto copy_fixed = [&failure](const std::string& from, const std::string& to) {
    // Only failures are recorded, and the variable is never reset, so the message shown at any
    // later check is the last fixed copy that failed.
    if (platform::Status copied = copy_into(from, to); !copied) failure = copied;
  };
  const std::string drivers = folder_text(folders.system + "drivers");
  const std::string driver = drivers + kDriverFile;
  platform::fs::make_directories(drivers);
  // An existing driver is kept; the copy runs only when none is present.
  if (!platform::fs::exists(driver)) copy_fixed(file_in(folders.source, kDriverFile), driver);
  if (!platform::fs::exists(driver)) return fixed_copy_failure(context, failure, "Error at 3");

  const std::string settings_source = file_in(folders.source, kSettingsProgram);
  const std::string settings_target = folders.install + platform::fs::file_name_of(settings_source);
  copy_fixed(settings_source, settings_target);
  std::string checked = settings_target;
  // Below major version 6 the control-panel applet is also copied into the system folder, and the
  // applet, not the settings program, decides this check.
  if (context.os_major < 6) {
    checked = folders.system + kControlPanelApplet;
    copy_fixed(file_in(folders.source, kControlPanelApplet), checked);
  }
  if (!platform::fs::exists(checked)) return fixed_copy_failure(context, failure, "Error at 13");

  const std::string firewall_source = file_in(folders.source, kFirewallLibrary);
  // The firewall library's copy result is ignored, and its failure is not recorded.
  copy_into(firewall_source, folders.install + platform::fs::file_name_of(firewall_source));
  // The uninstaller is a copy of this running program, named after kUninstallerBaseName in the
  // form of its own file name.
  const std::string uninstaller = folders.install + program_name_like(kUninstallerBaseName, folders.self);
  copy_fixed(folders.self, uninstaller);
  if (!platform::fs::exists(uninstaller)) return fixed_copy_failure(context, failure, "Error at 14");

  const std::string extend_file = folders.source + kExtendSettingsFile;
  // The extension settings are copied only when the media has them, and a failed copy is ignored.
  if (platform::fs::exists(extend_file)) copy_into(extend_file, folders.install + kExtendSettingsFile);

  // Extension programs and deletions run only after every fixed copy has been found in place.
  run_extension(context, extend);
  return kStepOk;
}

}  // namespace install
