#pragma once
// The settings program's own texts: the string table, the message-box caption, the dialog titles
// and the messages of the dialog-data checks. They are the texts administrators see and the other
// programs' documentation refers to, so they live in one place and are used exactly as they stand.
namespace zencfg::texts {

// String table.
inline constexpr const char* kStop = "Stop";                       // 20
inline constexpr const char* kStart = "Start";                     // 21
inline constexpr const char* kAgentStopped = "Zentari is stopped";  // 100
inline constexpr const char* kAgentRunning = "Zentari is running";  // 101
inline constexpr const char* kAgentDown = "Zentari down";           // 105
inline constexpr const char* kSendNowStarted =                      // 111
    "Zentari is now communicating with your local device.\n  It may take up to a few minutes before the e-mail is sent.";
inline constexpr const char* kSendNowBusy =                         // 114
    "Zentari is now communicating with your local device.\nPlease wait until the current operation has finished and then try again.";

inline constexpr const char* kMessageCaption = "Zentari Setting";
inline constexpr const char* kMainTitle = "Zentari";
inline constexpr const char* kScheduleListTitle = "Schedule";
inline constexpr const char* kScheduleEditorTitle = "Schedule Setting";
inline constexpr const char* kNotificationTitle = "Notification Error Settings";
inline constexpr const char* kNotificationSubTitle = "Notification Settings";
inline constexpr const char* kAccountTitle = "Account Settings";

// Dialog-data checks.
inline constexpr const char* kEnterInteger = "Enter an integer.";
inline constexpr const char* kEnterPositiveInteger = "Enter a positive integer.";
inline constexpr const char* kEnterIntegerBetween = "Enter an integer between %1 and %2.";
inline constexpr const char* kEnterNoMoreThan = "Enter no more than %1 characters.";

// Schedule dialogs.
inline constexpr const char* kNotSet = "Not set";
inline constexpr const char* kDuplication = "Duplication Error.";
inline constexpr const char* kDeleteSchedule = "Delete this schedule?";
inline constexpr const char* kInternalErrorLower = "internal error";

// Notification dialogs.
inline constexpr const char* kSetToDefault = "Set to Default?";

// Account dialog.
inline constexpr const char* kPasswordMismatch =
    "Authentication password: The two password entries did not agree! Please re-enter.";
inline constexpr const char* kBadServerName =
    "The send e-mail server name is invalid. Please specify the server name using no more than 64 ASCII characters.";
inline constexpr const char* kBadUserName = "User Name is invalid.";
inline constexpr const char* kBadPassword =
    "The mailbox password is invalid. Please specify mailbox password using no more than 32 ASCII characters. "
    "(There is a possibility that some servers do not support some ASCII characters).";
inline constexpr const char* kBadDomain = "Invalid Domain Name";
// Shown instead of storing empty credentials when the crypto component is missing or fails.
inline constexpr const char* kCredentialsNotEncrypted =
    "The user name and password could not be encrypted (the crypto component is missing or failed). "
    "Nothing was stored.";

}  // namespace zencfg::texts
