#pragma once
// What the mailer's runs are given from outside: the trace channel, the host's identity, the
// registry values the mails show, the clock, and the tables read once per run. Production wires
// the real ones in main.cpp; tests pass doubles.
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "error_groups.h"
#include "mail_template.h"
#include "printer_text.h"
#include "status_text.h"
#include "text_table.h"

namespace platform {
class Clock;
}

namespace dovrin {

inline constexpr const char* kTraceTag = "ZNML";
inline constexpr std::size_t kTraceLineBufferSize = 4096;

// The trace channel as the mailer needs it: one formatted line at a time.
class TraceChannel {
 public:
  virtual ~TraceChannel() = default;
  virtual void Write(const std::string& line) = 0;
};

class SilentTrace : public TraceChannel {
 public:
  void Write(const std::string&) override {}
};

// Formats trace lines whose first "%s" is the program's tag.
class Tracer {
 public:
  explicit Tracer(TraceChannel& channel, std::string tag = kTraceTag) : channel_(channel), tag_(std::move(tag)) {}
  template <typename... Args>
  void operator()(const char* format, Args... args) const {
    char buffer[kTraceLineBufferSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof buffer, format, tag_.c_str(), args...);
#pragma GCC diagnostic pop
    channel_.Write(buffer);
  }

 private:
  TraceChannel& channel_;
  std::string tag_;
};

// The PC's identity as the mails and reports show it.
class HostIdentity {
 public:
  virtual ~HostIdentity() = default;
  // "aa:bb:cc:dd:ee:ff", or "" when no adapter answers.
  virtual std::string MacAddress() = 0;
  // The first (report) or last (error mail) address of the host name's address list.
  virtual std::optional<std::string> IpAddress(bool last) = 0;
};

class UnknownHost : public HostIdentity {
 public:
  std::string MacAddress() override { return {}; }
  std::optional<std::string> IpAddress(bool) override { return std::nullopt; }
};

// Reads a string value of the settings key ("Location", "Contact"); nullopt when it cannot.
using SettingsValueReader = std::function<std::optional<std::string>(const std::string& name)>;

// The installation data a run reads once.
struct RunTables {
  ErrorCodeToString status_texts;
  PrinterTextConverter printer_text{437, 1252};
  TextTable texts;
  MailTemplate mail_template;
  ErrorGroupTable error_groups;
};

struct MailerContext {
  platform::Clock& clock;
  Tracer trace;
  HostIdentity& host;
  SettingsValueReader settings_value;
  int language = 1;
  RunTables tables;
};

}  // namespace dovrin
