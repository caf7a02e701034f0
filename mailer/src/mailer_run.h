#pragma once
// dovrin's run from start to end: the switches, the hand-over of old registry settings into the
// settings file, the single-instance mutex, the wait for fresh data, binding the SMTP library
// and the notification and report runs.
#include <cstdint>
#include <memory>
#include <string>

#include "mailer_context.h"
#include "smtp_binding.h"

namespace platform {
class Clock;
class Machine;
}  // namespace platform

namespace dovrin {

inline constexpr const char* kMailerMutexName = "DovrinMutex";
inline constexpr std::int64_t kFreshDataWaitMs = 300000;
inline constexpr std::int64_t kFreshDataPollMs = 20000;
inline constexpr std::size_t kHandOverBufferSize = 256;
inline constexpr std::size_t kForcedCopyBufferSize = 255;
inline constexpr const char* kMeridaneKeyPath = "Software\\Velmora\\Meridane Suite";
inline constexpr const char* kReportModeData = ".\\Ravlin.dat";
inline constexpr const char* kNotificationModeData = ".\\notification.dat";

enum class RunMode { Report = 0, Notification = 1, All = 2 };

struct Switches {
  bool copy_registry = false;  // "-i"
  bool send_after_copy = false;  // "-s"
  RunMode mode = RunMode::Report;
};
Switches ParseSwitches(const std::string& command_line);

struct MailerEnvironment {
  const platform::Machine& machine;
  platform::Clock& clock;
  // The divisor of ZENTARI_TIME_SCALE: the wait for fresh data counts program time.
  std::int64_t time_scale = 1;
  TraceChannel& trace;
  HostIdentity& host;
  std::string program_directory;  // made the current directory; every file is named relative to it
  std::string smtp_library = kSmtpLibraryName;
  Utf8ToCodePage utf8_to_code_page;
};

// The whole run; the exit code (always 0).
int RunMailer(const std::string& command_line, MailerEnvironment& environment);

// The wait for a data file newer than "LastUpdate" (which it rewrites); true when one came.
bool WaitForFreshData(const std::string& data_path, platform::Clock& clock, std::int64_t time_scale,
                      const Tracer& trace);

}  // namespace dovrin
