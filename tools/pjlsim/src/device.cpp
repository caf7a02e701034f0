/*
 * Answers PJL command lines for a simulated printer. A Device holds what all connections share:
 * the profile, the defaults under a mutex, and the reply count over the device's life. Each
 * Session keeps one connection's job environment, USTATUS settings and status timers.
 * handle_command applies the silence fault, builds the reply through respond, then charges it to
 * the device's reply budget before counting it toward drop_after. The caller polls
 * next_unsolicited_in to learn when to call unsolicited_status, which both sends due statuses and
 * arms the timers.
 */
#include "device.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "reply_format.h"
#include "text.h"

namespace pjlsim {
namespace {

// TIMED status: the interval PJL allows, in seconds (0 turns it off).
constexpr int kMinTimedSeconds = 5;
constexpr int kMaxTimedSeconds = 300;

// The STATUS lines used when the profile has no [info STATUS]; the function-local static is built
// once, on first use.
const std::vector<std::string>& ready_status() {
  static const std::vector<std::string> lines = {"CODE=10001", "DISPLAY=\"Ready\"", "ONLINE=TRUE"};
  return lines;
}

// "LPARM:PCL SYMSET" names a variable of one printer language; the simulator keeps one set.
std::string variable_name(std::string_view text) {
  // Example: "LPARM:PCL SYMSET" becomes "SYMSET", while "LPARM:PCL" with no blank becomes empty,
  // which split_assignment rejects.
  std::string name = normalise_command(text);
  if (name.starts_with("LPARM:")) {
    const auto blank = name.find(' ');
    name = blank == std::string::npos ? "" : name.substr(blank + 1);
  }
  return name;
}

// Splits "NAME=VALUE" (value as written); false when there is no "=".
bool split_assignment(std::string_view text, std::string& name, std::string& value) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  name = variable_name(text.substr(0, equals));
  // Only the name goes through variable_name; the value keeps its case and loses only the blanks
  // around it.
  value = std::string(trim(text.substr(equals + 1)));
  return !name.empty();
}

}  // namespace

// profile_ is declared before defaults_, so it is moved in first and defaults_ copies the
// variables from the member; reordering the fields would read profile_ before it is initialised.
Device::Device(Profile profile) : profile_(std::move(profile)), defaults_(profile_.variables) {}

std::map<std::string, std::string> Device::defaults() const {
  // Returns a copy taken under the lock, so callers can keep using it while other connections
  // change the defaults.
  std::lock_guard<std::mutex> lock(mutex_);
  return defaults_;
}

bool Device::set_default(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = defaults_.find(name);
  // Only names already among the defaults can change; a DEFAULT for an unknown variable adds
  // nothing.
  if (it == defaults_.end()) return false;
  it->second = value;
  return true;
}

bool Device::take_reply() {
  std::lock_guard<std::mutex> lock(mutex_);
  const int limit = profile_.faults.silent_after;
  // A silent_after of 0 means no limit. With 2, the first two calls succeed and every later call
  // fails, counted over all sessions of this device.
  if (limit > 0 && replies_ >= limit) return false;
  ++replies_;
  return true;
}

// profile_ refers to the device's profile, so the Device must outlive the session; the environment
// starts as a copy of the defaults at connect time.
Session::Session(Device& device) : device_(device), profile_(device.profile()), environment_(device.defaults()) {}

// Discards this job's SET values and picks up defaults changed by DEFAULT on any connection of the
// device.
void Session::handle_uel() { environment_ = device_.defaults(); }

bool Session::should_drop() const {
  // Counts only replies actually sent on this session: with drop_after = 3, the session drops
  // after its third reply.
  return profile_.faults.drop_after > 0 && replies_sent_ >= profile_.faults.drop_after;
}

std::string Session::reply(const std::string& echo, const std::vector<std::string>& lines) const {
  // With ustatus_in_replies set, format_reply also receives a device status message to put into
  // the reply.
  if (!profile_.faults.ustatus_in_replies) return format_reply(echo, lines, profile_.faults);
  return format_reply(echo, lines, profile_.faults, device_status_message());
}

// The unsolicited device status as it goes on the wire: shaped like every reply, but without the
// faults that put text into replies.
std::string Session::device_status_message() const {
  Faults faults = profile_.faults;
  faults.ustatus_in_replies = false;
  faults.value_break = ValueBreak::Off;
  faults.padding_bytes = 0;
  // Built from status_lines, so a profile's [info STATUS] is also what the unsolicited status
  // reports.
  return format_reply("@PJL USTATUS DEVICE", status_lines(), faults);
}

std::optional<std::string> Session::handle_command(const std::string& line) {
  // What follows "@PJL", e.g. "INFO STATUS".
  const std::string command = normalise_command(std::string_view(line).substr(std::min<std::size_t>(4, line.size())));
  const Faults& faults = profile_.faults;
  // While silent, a command is answered only when it equals a silent_except entry exactly: "INFO
  // DEVICEID" matches, "INFO DEVICEID X" does not.
  if (faults.silence) {
    bool spared = false;
    for (const auto& except : faults.silent_except) spared = spared || except == command;
    if (!spared) return std::nullopt;
  }
  auto bytes = respond(line, command);
  // The budget is charged only when respond produced bytes, so SET, USTATUS and unanswered
  // commands never use up silent_after or count toward drop_after.
  if (!bytes || !device_.take_reply()) return std::nullopt;
  ++replies_sent_;
  return bytes;
}

std::optional<std::string> Session::respond(const std::string& line, const std::string& command) {
  // A profile [command TEXT] must match the whole normalised command and wins over every built-in
  // keyword, so it can override SET or INFO for one exact argument.
  if (auto custom = profile_.commands.find(command); custom != profile_.commands.end()) {
    return reply(line, custom->second);
  }
  const auto blank = command.find(' ');
  const std::string keyword = command.substr(0, blank);
  // The argument as received (case kept), for ECHO and assignments.
  std::string argument;
  if (blank != std::string::npos) {
    // Reads the raw line rather than the normalised command, so the argument keeps its case: "@PJL
    // ECHO Hello World" gives "Hello World".
    std::string_view rest = trim(std::string_view(line).substr(std::min<std::size_t>(4, line.size())));
    const auto first_space = rest.find_first_of(" \t");
    argument = first_space == std::string_view::npos ? "" : std::string(trim(rest.substr(first_space)));
  }

  if (keyword == "INFO") {
    auto lines = info_lines(normalise_command(argument));
    // An unknown category still gets a reply: a single kUnknownValue line.
    return reply(line, lines ? *lines : std::vector<std::string>{std::string(kUnknownValue)});
  }
  if (keyword == "INQUIRE" || keyword == "DINQUIRE") {
    const std::string name = variable_name(argument);
    // INQUIRE reads this session's environment, including its SET values; DINQUIRE reads the
    // device defaults shared by all connections.
    const auto values = keyword == "INQUIRE" ? environment_ : device_.defaults();
    auto it = values.find(name);
    return reply(line, {it == values.end() ? std::string(kUnknownValue) : it->second});
  }
  if (keyword == "ECHO") return reply(line, {});
  if (keyword == "SET" || keyword == "DEFAULT") {
    std::string name, value;
    // Assignments to variables the environment lacks are ignored; in every case PJL sends no
    // reply.
    if (split_assignment(argument, name, value) && environment_.count(name)) {
      environment_[name] = value;
      // DEFAULT changes both this job's value and the device default that later jobs start from.
      if (keyword == "DEFAULT") device_.set_default(name, value);
    }
    return std::nullopt;
  }
  if (keyword == "USTATUS") {
    change_ustatus(argument);
    return std::nullopt;
  }
  if (keyword == "USTATUSOFF") {
    // Switches all settings off and forgets the pending timers, but leaves the flood fault
    // running.
    ustatus_device_ = ustatus_job_ = ustatus_page_ = "OFF";
    ustatus_timed_s_ = 0;
    device_status_due_now_ = false;
    next_device_status_ms_.reset();
    next_timed_status_ms_.reset();
    return std::nullopt;
  }
  // "@PJL" alone, JOB, EOJ, ENTER, COMMENT, RDYMSG, RESET and whatever this printer does not
  // know: a PJL device answers none of them.
  return std::nullopt;
}

void Session::change_ustatus(const std::string& setting) {
  std::string name, value;
  // A setting without "=" is ignored.
  if (!split_assignment(setting, name, value)) return;
  value = text::upper(value);
  if (name == "DEVICE" && (value == "ON" || value == "OFF" || value == "VERBOSE")) {
    // A status becomes due at once only on a switch from OFF; going from ON to VERBOSE keeps the
    // current schedule.
    const bool was_on = ustatus_device_ != "OFF";
    ustatus_device_ = value;
    if (value == "OFF") {
      device_status_due_now_ = false;
      next_device_status_ms_.reset();
    } else if (!was_on) {
      device_status_due_now_ = true;  // a device reports its status as soon as it is asked to
    }
  } else if ((name == "JOB" || name == "PAGE") && (value == "ON" || value == "OFF")) {
    (name == "JOB" ? ustatus_job_ : ustatus_page_) = value;
  } else if (name == "TIMED") {
    int seconds = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Text that is not a whole non-negative decimal, such as "10s" or "-1", leaves the old setting
    // in place.
    if (ec != std::errc() || end != value.data() + value.size() || seconds < 0) return;
    // Nonzero values are held in range, so 3 becomes 5 and 600 becomes 300; 0 turns timed status
    // off.
    if (seconds > 0) seconds = std::clamp(seconds, kMinTimedSeconds, kMaxTimedSeconds);
    ustatus_timed_s_ = seconds;
    // Clearing the timer makes the next unsolicited_status arm it afresh from that moment.
    next_timed_status_ms_.reset();
  }
}

std::optional<std::int64_t> Session::next_unsolicited_in(std::int64_t now_ms) const {
  if (profile_.faults.silence) return std::nullopt;
  if (device_status_due_now_) return 0;
  std::optional<std::int64_t> next;
  // A flood that has not fired yet counts as due now.
  if (profile_.faults.ustatus_flood_ms > 0) next = next_flood_ms_.value_or(now_ms);
  for (const auto& due : {next_device_status_ms_, next_timed_status_ms_}) {
    if (due) next = next ? std::min(*next, *due) : *due;
  }
  // Timed status that is on but not yet armed reports 0, so the caller calls unsolicited_status at
  // once and that call arms the timer.
  if (ustatus_timed_s_ > 0 && !next_timed_status_ms_) next = 0;
  if (!next) return std::nullopt;
  // Example: at now 1000, with the device status due at 1500 and timed status at 3000, the result
  // is 500; an overdue time gives 0, never a negative wait.
  return std::max<std::int64_t>(0, *next - now_ms);
}

std::optional<std::string> Session::unsolicited_status(std::int64_t now_ms) {
  if (profile_.faults.silence) return std::nullopt;
  std::string out;
  const bool device_on = ustatus_device_ != "OFF";
  if (device_on && (device_status_due_now_ || (next_device_status_ms_ && now_ms >= *next_device_status_ms_))) {
    out += device_status_message();
    device_status_due_now_ = false;
    // With ustatus_interval_ms = 0, the device status goes out once when switched on, and again
    // only after it is switched off and on.
    if (profile_.ustatus_interval_ms > 0) next_device_status_ms_ = now_ms + profile_.ustatus_interval_ms;
  }
  const int flood_ms = profile_.faults.ustatus_flood_ms;
  // Flood statuses ignore the USTATUS settings, so they go out even with DEVICE=OFF; several
  // messages due at once are joined into one string.
  if (flood_ms > 0 && now_ms >= next_flood_ms_.value_or(now_ms)) {
    out += device_status_message();
    next_flood_ms_ = now_ms + flood_ms;
  }
  // Example: TIMED=10 with the next call at 2000 ms arms the timer for 12000; a call at or after
  // 12000 sends the status and re-arms it 10 s later.
  if (ustatus_timed_s_ > 0) {
    if (!next_timed_status_ms_) {
      next_timed_status_ms_ = now_ms + ustatus_timed_s_ * 1000LL;  // the first one after one interval
    } else if (now_ms >= *next_timed_status_ms_) {
      // Timed status goes through reply, so the reply faults apply to it, unlike the device
      // status.
      out += reply("@PJL USTATUS TIMED", status_lines());
      next_timed_status_ms_ = now_ms + ustatus_timed_s_ * 1000LL;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::vector<std::string> Session::status_lines() const {
  auto it = profile_.info.find("STATUS");
  return it == profile_.info.end() ? ready_status() : it->second;
}

std::optional<std::vector<std::string>> Session::info_lines(const std::string& category) const {
  // Categories the profile lists take precedence, even over the built-in ones below.
  if (auto it = profile_.info.find(category); it != profile_.info.end()) return it->second;
  // Categories every PJL device knows, made from the rest of the profile when it does not list them.
  if (category == "STATUS") return status_lines();
  if (category == "USTATUS") return ustatus_lines();
  if (category == "VARIABLES") return variables_lines();
  if (category == "ID") {
    const std::string model = model_of(profile_.device_id);
    // Without a model, INFO ID falls back to kUnknownValue in respond.
    if (model.empty()) return std::nullopt;
    return std::vector<std::string>{"\"" + model + "\""};
  }
  if (category == "DEVICEID") {
    if (profile_.device_id.empty()) return std::nullopt;
    return std::vector<std::string>{profile_.device_id};
  }
  if (category == "LPTSTATUS") {
    char text[8];
    // Example: an lpt_status of 0x18 gives "0x18", in uppercase hex with at least two digits.
    std::snprintf(text, sizeof(text), "0x%02X", static_cast<unsigned>(profile_.lpt_status));
    return std::vector<std::string>{text};
  }
  return std::nullopt;
}

std::vector<std::string> Session::ustatus_lines() const {
  // Each setting shows its current value followed by its allowed values on tab-indented lines;
  // TIMED lists the bounds of its range.
  return {"DEVICE=" + ustatus_device_ + " [3 ENUMERATED]",
          "\tOFF",
          "\tON",
          "\tVERBOSE",
          "JOB=" + ustatus_job_ + " [2 ENUMERATED]",
          "\tOFF",
          "\tON",
          "PAGE=" + ustatus_page_ + " [2 ENUMERATED]",
          "\tOFF",
          "\tON",
          "TIMED=" + std::to_string(ustatus_timed_s_) + " [2 RANGE]",
          "\t" + std::to_string(kMinTimedSeconds),
          "\t" + std::to_string(kMaxTimedSeconds)};
}

std::vector<std::string> Session::variables_lines() const {
  std::vector<std::string> lines;
  // The lines follow the map's key order, not the order the profile gives.
  for (const auto& [name, value] : environment_) lines.push_back(name + "=" + value);
  return lines;
}

}  // namespace pjlsim
