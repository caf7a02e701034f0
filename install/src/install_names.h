#pragma once
// The fixed names, keys, result codes and message texts of the installer and uninstaller. Other
// programs, the uninstall entry and administrators' scripts rely on them, so they live here once.
#include <cstdint>

namespace install {

// --- result codes ---------------------------------------------------------------------------
// Results of the copy and registration steps; the install dialog shows a message for each.
inline constexpr int kStepOk = 1;
inline constexpr int kStepCannotOpenServiceManager = 2;
inline constexpr int kStepCannotStartService = 4;
inline constexpr int kStepCannotCreateKey = 6;
inline constexpr int kStepCannotSetValue = 8;
inline constexpr int kStepCannotCopy = 20;
// A silent install whose settings could not be written.
inline constexpr int kSilentRegistryFailure = 12;
// An option string or an "ExtendSetting.ini" that the installer refuses before it changes anything.
inline constexpr int kResultBadInput = 13;
// Uninstall results ("Error Position").
inline constexpr int kUninstallOk = 0;
inline constexpr int kUninstallCannotCopySelf = 10;
inline constexpr int kUninstallNoService = 11;
inline constexpr int kUninstallCannotOpenServiceManager = 12;
inline constexpr int kUninstallCannotCreateRunOnceKey = 9;
inline constexpr int kUninstallCannotSetRunOnceValue = 8;

// --- files ----------------------------------------------------------------------------------
inline constexpr const char* kFilesFolder = "files";
inline constexpr const char* kDriverFile = "ZOVOD.sys";
inline constexpr const char* kSettingsProgram = "zencfg.exe";
inline constexpr const char* kControlPanelApplet = "Ravlin.cpl";
inline constexpr const char* kFirewallLibrary = "Fwgate.dll";
inline constexpr const char* kExtendSettingsFile = "ExtendSetting.ini";
inline constexpr const char* kInstallerProgram = "Install.exe";
inline constexpr const char* kUninstallerBaseName = "uninstall";
inline constexpr const char* kSecondPhaseBaseName = "unins";
inline constexpr const char* kAgentProgram = "RavlinSvc.exe";
inline constexpr const char* kSchedulerProgram = "kalvi.exe";
inline constexpr const char* kServiceHostProgram = "Sundrel.exe";
inline constexpr const char* kMailerProgram = "dovrin.exe";
inline constexpr const char* kDefaultInstallSubfolder = "Velmora\\Zentari\\";

// --- registry -------------------------------------------------------------------------------
inline constexpr const char* kWindowsKey = "Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kProgramFilesValue = "ProgramFilesDir";
inline constexpr const char* kSettingsKey = "Software\\Velmora\\Zentari\\Settings";
inline constexpr const char* kProductKey = "Software\\Velmora\\Zentari";
inline constexpr const char* kSchedulerKey = "Software\\Velmora\\kalvi";
inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kUninstallEntryPrefix = "Zentari ";
inline constexpr const char* kProductName = "Zentari";
inline constexpr const char* kRunOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr const char* kRunOnceValue = "ZnUninstall";
inline constexpr const char* kInstallDirValue = "Install Dir";
// The class identifier of the control-panel entry, the same for install and uninstall.
inline constexpr const char* kControlPanelClsid = "{6F1C2E4A-3B7D-4C8E-9A51-D2E0B7C4F813}";
inline constexpr const char* kControlPanelNamespaceKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\";
inline constexpr const char* kClassesClsidKey = "CLSID\\";

// --- services -------------------------------------------------------------------------------
inline constexpr const char* kDriverService = "ZoVod";
inline constexpr const char* kDriverImage = "%SystemRoot%\\System32\\drivers\\ZoVod.sys";
inline constexpr const char* kDriverGroup = "Extended base";
inline constexpr const char* kSchedulerService = "KalviSvc";
// The agent registers and removes its service itself ("-install", "-remove").
inline constexpr const char* kAgentService = "ZNTA_Agent";
inline constexpr const char* kSchedulerServiceDisplayName = "ZenPrSvc";
inline constexpr const char* kSchedulerServiceGroup = "VelmoraSplGroup";

// --- limits and waits -----------------------------------------------------------------------
// How long the installer waits for "RavlinSvc.exe -install" and "-remove".
inline constexpr std::int64_t kAgentWaitMs = 60000;
// Folder texts hold at most this many characters, the final separator included.
inline constexpr std::size_t kMaxFolderChars = 260;

// --- defaults -------------------------------------------------------------------------------
inline constexpr const char* kDefaultTitle = "Zentari Installer";
inline constexpr const char* kDefaultVersion = "3.0.0";
inline constexpr std::uint32_t kDefaultPort = 11562;

// --- messages -------------------------------------------------------------------------------
inline constexpr const char* kIllegalFileName = "Illegal file name";
inline constexpr const char* kCaptionWarning = "Warning";
inline constexpr const char* kCaptionError = "Error";
inline constexpr const char* kCaptionCopyError = "Copy Error";
inline constexpr const char* kCaptionQuestion = "Question";
inline constexpr const char* kCaptionNotes = "Notes";
inline constexpr const char* kAskUninstall = "Uninstall Zentari?";
inline constexpr const char* kUninstallFinished = "Uninstall is completely finished by restart the PC";
inline constexpr const char* kUninstallErrorFormat = "Uninstall Error!\nError Position : %d, Error Num : %d";
inline constexpr const char* kAskFirewall =
    "The Windows Firewall is enabled on this computer. To use the full functionality of the application you "
    "need to add this program to the list of exceptions on the Firewall.\nDo you wish to add this application "
    "to the list of exceptions?";
inline constexpr const char* kFirewallAgentName = "Zentari Agent";
inline constexpr const char* kFirewallMailerName = "Zentari Mailer";
inline constexpr int kFirewallScope = 7;

}  // namespace install

namespace install {
// Where the service manager keeps each service's configuration.
inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";
}  // namespace install
