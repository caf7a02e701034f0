#pragma once
// The simulated printer: one Device per profile, shared by its connections, and one Session per
// connection holding what PJL keeps per I/O channel (the job's environment, unsolicited status).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "profile.h"

namespace pjlsim {

class Device {
 public:
  explicit Device(Profile profile);
  const Profile& profile() const { return profile_; }

  // The printer's defaults (what DINQUIRE reports and every job starts from).
  std::map<std::string, std::string> defaults() const;
  // DEFAULT NAME=VALUE; false for a variable the printer does not have.
  bool set_default(const std::string& name, const std::string& value);
  // Takes one of the replies the device gives in its life; false once it has stopped answering
  // (the silent_after fault).
  bool take_reply();

 private:
  const Profile profile_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> defaults_;
  int replies_ = 0;
};

class Session {
 public:
  explicit Session(Device& device);

  // The reply bytes to one command line as received ("@PJL INFO STATUS"), or nullopt when the
  // device sends nothing back.
  std::optional<std::string> handle_command(const std::string& line);
  // A Universal Exit Language: the job ends and its environment reverts to the defaults.
  void handle_uel();
  // The unsolicited status the device sends at `now_ms` (milliseconds on the session's clock).
  std::optional<std::string> unsolicited_status(std::int64_t now_ms);
  // How long from `now_ms` until an unsolicited status is due; nullopt when none is planned.
  std::optional<std::int64_t> next_unsolicited_in(std::int64_t now_ms) const;
  // True once the device closes this connection (the drop_after fault).
  bool should_drop() const;

 private:
  std::optional<std::vector<std::string>> info_lines(const std::string& category) const;
  std::vector<std::string> status_lines() const;
  std::vector<std::string> ustatus_lines() const;
  std::vector<std::string> variables_lines() const;
  std::optional<std::string> respond(const std::string& command_line, const std::string& command);
  void change_ustatus(const std::string& setting);
  std::string reply(const std::string& echo, const std::vector<std::string>& lines) const;
  std::string device_status_message() const;

  Device& device_;
  const Profile& profile_;
  std::map<std::string, std::string> environment_;
  std::string ustatus_device_ = "OFF";
  std::string ustatus_job_ = "OFF";
  std::string ustatus_page_ = "OFF";
  int ustatus_timed_s_ = 0;
  bool device_status_due_now_ = false;
  std::optional<std::int64_t> next_device_status_ms_;
  std::optional<std::int64_t> next_timed_status_ms_;
  std::optional<std::int64_t> next_flood_ms_;  // the ustatus_flood_ms fault
  int replies_sent_ = 0;
};

}  // namespace pjlsim
