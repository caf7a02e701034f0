#pragma once
// A device profile: who the simulated printer is, what it answers and how it misbehaves.
// The file format is documented in the tool's README and in `pjlsim --help`.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pjlsim {

// Upper bounds of the fault settings, so that a typo cannot hang a test for hours.
inline constexpr int kMaxDelayMs = 600000;
inline constexpr std::size_t kMaxGarbageBytes = 65536;
inline constexpr int kMaxCommandCount = 1000000;
inline constexpr std::size_t kMaxPaddingBytes = 1 << 20;
// The forged data-file line the value_break fault puts inside every value unless told otherwise.
inline constexpr const char* kDefaultBreakText = "FORGED,\"0\"";

// What the parallel port of a healthy printer reports: no error, selected, paper present.
inline constexpr std::uint8_t kHealthyLptStatus = 0x18;

enum class NulBytes {
  Off,
  AfterLines,  // a NUL after the line end of every line of a reply (echo and values)
  AfterReply,  // one NUL after the form feed
};

// Line breaks that the value_break fault puts inside values.
enum class ValueBreak { Off, CrLf, Cr, Lf };

struct Faults {
  bool silence = false;                    // reads everything, answers nothing
  std::vector<std::string> silent_except;  // commands still answered while silent (normalised text)
  int latency_ms = 0;                      // pause before each reply
  std::size_t split_bytes = 0;             // send replies in pieces of this many bytes (0: whole)
  int split_pause_ms = 0;                  // pause between two pieces
  std::size_t garbage_bytes = 0;           // random bytes (never a form feed) before each reply
  std::uint32_t garbage_seed = 1;
  int drop_after = 0;    // close each connection once this many replies were sent on it (0: never)
  int silent_after = 0;  // answer only this many replies over the device's life, then hang (0: never)
  NulBytes nul_bytes = NulBytes::Off;
  bool form_feed = true;  // false: replies end without their form feed
  // Hostile printers. Unsolicited device status every this many ms whatever USTATUS says, as when
  // another program on another channel switched it on (0: never).
  int ustatus_flood_ms = 0;
  bool ustatus_in_replies = false;  // an unsolicited device status between each echo and its answer
  ValueBreak value_break = ValueBreak::Off;  // a line break, break_text and a line break in each value
  std::string break_text = kDefaultBreakText;
  std::size_t padding_bytes = 0;  // a line of this many bytes after each answer, before its form feed
};

struct Profile {
  std::string name;       // the printer's name in the ready file and the log
  std::string device_id;  // IEEE 1284 device ID ("MFG:...;CMD:...;MDL:...;")
  std::uint8_t lpt_status = kHealthyLptStatus;
  int ustatus_interval_ms = 0;  // with USTATUS DEVICE=ON: resend the status this often (0: only on change)
  std::map<std::string, std::string> variables;              // upper-case name -> value (INQUIRE)
  std::map<std::string, std::vector<std::string>> info;      // upper-case category -> reply lines
  std::map<std::string, std::vector<std::string>> commands;  // normalised command text -> reply lines
  Faults faults;
};

// Parses the text of a profile. `source` names it in error messages, which read
// "SOURCE:LINE: what is wrong". `default_name` is used when the profile names no printer.
std::optional<Profile> parse_profile(std::string_view text, const std::string& source, const std::string& default_name,
                                     std::string* error);
// Reads and parses a profile file; its default name is the file name without ".profile".
std::optional<Profile> load_profile(const std::string& path, std::string* error);

// The model in a device ID (the text of its "MDL:" field); empty when there is none.
std::string model_of(const std::string& device_id);

}  // namespace pjlsim
