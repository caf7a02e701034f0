// Profile files: INI-like sections. [device], [variables] and [faults] hold "key = value"
// lines; [info CATEGORY] and [command TEXT] hold the reply lines, one per line, in which
// surrounding blanks are not significant (write \t, \s and the other escapes for them).
#include "profile.h"

#include <charconv>
#include <set>

#include "escapes.h"
#include "platform/fs.h"
#include "text.h"

namespace pjlsim {
namespace {

// Reads one profile in a single pass. The current section, the reply list being filled, the
// section and key names already seen and the line count all carry over from line to line. parse
// moves the profile out, so each instance serves one parse.
class ProfileParser {
 public:
  // source_ is kept by reference, so the string passed as source must outlive the parser;
  // parse_profile uses the parser only within one expression.
  ProfileParser(const std::string& source, std::string* error) : source_(source), error_(error) {}

  // Lines are cut at LF and numbered from 1, and the first bad line ends parsing with its message.
  // A final LF adds no empty line, since start then equals the size and the loop stops.
  std::optional<Profile> parse(std::string_view text, const std::string& default_name) {
    profile_.name = default_name;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_number_;
      // trim also strips CR, so files with CR LF line ends parse the same as LF ones.
      if (!parse_line(trim(text.substr(start, end - start)))) return std::nullopt;
      start = end + 1;
    }
    // set_device_key rejects an empty name, so this only fires when default_name was empty and
    // [device] gave no name.
    if (profile_.name.empty()) return fail_at_end("the printer has no name (set name in [device])");
    return std::move(profile_);
  }

 private:
  enum class Section { None, Device, Variables, Faults, Body };

  bool parse_line(std::string_view line) {
    // This is checked before the section, so in [info] and [command] bodies too, a line whose
    // first non-blank character is # is a comment and one starting with [ is a header.
    if (line.empty() || line.front() == '#') return true;
    if (line.front() == '[') return parse_header(line);
    switch (section_) {
      case Section::None:
        return fail("a line outside any section");
      case Section::Body:
        return parse_body_line(line);
      default:
        return parse_key_value(line);
    }
  }

  // The identity kept for duplicates is the upper-case kind plus the argument, normalised for
  // commands. "[command  set x = on]" and "[COMMAND SET X=ON]" both give "COMMAND SET X=ON", so
  // the second fails. The kind ends at the first space only.
  bool parse_header(std::string_view line) {
    if (line.back() != ']') return fail("a section header must end with ]");
    const std::string_view inside = trim(line.substr(1, line.size() - 2));
    const std::size_t blank = inside.find(' ');
    const std::string kind = text::upper(inside.substr(0, blank));
    const std::string_view argument = blank == std::string_view::npos ? std::string_view() : trim(inside.substr(blank));
    const std::string identity = kind == "COMMAND" ? kind + " " + normalise_command(argument)
                                                   : kind + " " + text::upper(argument);
    if (!seen_sections_.insert(identity).second) return fail("section [" + std::string(inside) + "] appears twice");
    if (kind == "DEVICE" || kind == "VARIABLES" || kind == "FAULTS") {
      if (!argument.empty()) return fail("[" + kind + "] takes no name");
      section_ = kind == "DEVICE" ? Section::Device : kind == "VARIABLES" ? Section::Variables : Section::Faults;
      return true;
    }
    if (kind == "INFO" || kind == "COMMAND") {
      if (argument.empty()) return fail("[" + kind + " ...] needs a " + (kind == "INFO" ? "category" : "command"));
      // body_ points into a std::map element, which later insertions do not move, so it stays
      // valid until the next header. operator[] creates the entry, so a section with no lines
      // still yields an empty reply list.
      body_ = kind == "INFO" ? &profile_.info[text::upper(argument)] : &profile_.commands[normalise_command(argument)];
      section_ = Section::Body;
      return true;
    }
    return fail("unknown section [" + std::string(inside) + "] (known: device, variables, info NAME, command TEXT, faults)");
  }

  // Each decoded line is appended in file order, which becomes the order of the reply's value
  // lines.
  bool parse_body_line(std::string_view line) {
    std::string why;
    auto decoded = decode_escapes(line, &why);
    if (!decoded) return fail(why);
    body_->push_back(std::move(*decoded));
    return true;
  }

  // The line splits at its first '=', so a value may contain '='. Keys are compared in upper case,
  // and the value is trimmed before decoding, so blanks at its ends need escapes. A repeated key
  // fails even with the same value; the "@device" and "@faults" suffixes keep the two sections
  // apart.
  bool parse_key_value(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected \"key = value\"");
    const std::string key = text::upper(trim(line.substr(0, equals)));
    const std::string_view raw_value = trim(line.substr(equals + 1));
    if (key.empty()) return fail("a key is missing before =");
    std::string why;
    auto value = decode_escapes(raw_value, &why);
    if (!value) return fail(why);
    if (section_ == Section::Variables) {
      if (!profile_.variables.emplace(key, *value).second) return fail("variable " + key + " is given twice");
      return true;
    }
    if (!seen_keys_.insert(key + (section_ == Section::Device ? "@device" : "@faults")).second) {
      return fail(key + " is given twice");
    }
    return section_ == Section::Device ? set_device_key(key, *value) : set_fault_key(key, *value);
  }

  bool set_device_key(const std::string& key, const std::string& value) {
    if (key == "NAME") {
      // The name must be one word because the server's ready file puts each name and its port on
      // one line, separated by a blank.
      if (value.empty() || value.find_first_of(" \t\r\n") != std::string::npos) {
        return fail("name must be one word");
      }
      profile_.name = value;
      return true;
    }
    if (key == "DEVICE_ID") {
      profile_.device_id = value;
      return true;
    }
    if (key == "LPT_STATUS") {
      auto number = parse_number(value, 0xFF);
      if (!number) return fail("lpt_status must be a byte (0-255 or 0x00-0xFF)");
      profile_.lpt_status = static_cast<std::uint8_t>(*number);
      return true;
    }
    if (key == "USTATUS_INTERVAL_MS") return set_int(profile_.ustatus_interval_ms, value, kMaxDelayMs, key);
    return fail("unknown key " + key + " in [device] (known: name, device_id, lpt_status, ustatus_interval_ms)");
  }

  bool set_fault_key(const std::string& key, const std::string& value) {
    Faults& f = profile_.faults;
    if (key == "SILENCE") return set_bool(f.silence, value, key);
    if (key == "FORM_FEED") return set_bool(f.form_feed, value, key);
    if (key == "LATENCY_MS") return set_int(f.latency_ms, value, kMaxDelayMs, key);
    if (key == "SPLIT_PAUSE_MS") return set_int(f.split_pause_ms, value, kMaxDelayMs, key);
    if (key == "DROP_AFTER") return set_int(f.drop_after, value, kMaxCommandCount, key);
    if (key == "SILENT_AFTER") return set_int(f.silent_after, value, kMaxCommandCount, key);
    if (key == "SPLIT_BYTES") return set_size(f.split_bytes, value, kMaxGarbageBytes, key);
    if (key == "GARBAGE_BYTES") return set_size(f.garbage_bytes, value, kMaxGarbageBytes, key);
    if (key == "USTATUS_FLOOD_MS") return set_int(f.ustatus_flood_ms, value, kMaxDelayMs, key);
    if (key == "USTATUS_IN_REPLIES") return set_bool(f.ustatus_in_replies, value, key);
    if (key == "PADDING_BYTES") return set_size(f.padding_bytes, value, kMaxPaddingBytes, key);
    if (key == "BREAK_TEXT") {
      f.break_text = value;
      return true;
    }
    if (key == "VALUE_BREAK") {
      const std::string mode = text::upper(value);
      if (mode == "OFF") f.value_break = ValueBreak::Off;
      else if (mode == "CRLF") f.value_break = ValueBreak::CrLf;
      else if (mode == "CR") f.value_break = ValueBreak::Cr;
      else if (mode == "LF") f.value_break = ValueBreak::Lf;
      else return fail("value_break must be off, crlf, cr or lf");
      return true;
    }
    if (key == "GARBAGE_SEED") {
      auto number = parse_number(value, UINT32_MAX);
      if (!number) return fail("garbage_seed must be a number");
      f.garbage_seed = static_cast<std::uint32_t>(*number);
      return true;
    }
    if (key == "NUL_BYTES") {
      const std::string mode = text::upper(value);
      if (mode == "OFF") f.nul_bytes = NulBytes::Off;
      else if (mode == "LINES") f.nul_bytes = NulBytes::AfterLines;
      else if (mode == "END") f.nul_bytes = NulBytes::AfterReply;
      else return fail("nul_bytes must be off, lines or end");
      return true;
    }
    // A comma-separated list: each entry is normalised and empty entries are dropped, so "info
    // status, ,echo" gives "INFO STATUS" and "ECHO". The <= bound makes the text after the last
    // comma count. Since the key may appear once, every command must be on this line.
    if (key == "SILENT_EXCEPT") {
      std::size_t start = 0;
      while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        std::string command = normalise_command(std::string_view(value).substr(start, comma - start));
        if (!command.empty()) f.silent_except.push_back(std::move(command));
        start = comma + 1;
      }
      return true;
    }
    return fail("unknown key " + key +
                " in [faults] (known: silence, silent_except, latency_ms, split_bytes, split_pause_ms, "
                "garbage_bytes, garbage_seed, drop_after, silent_after, nul_bytes, form_feed, "
                "ustatus_flood_ms, ustatus_in_replies, value_break, break_text, padding_bytes)");
  }

  // Accepts decimal, or hex after "0x"/"0X" when at least one digit follows; "0x" alone stays
  // decimal and fails at the 'x'. Empty text, signs, blanks, trailing characters, overflow
  // reported by from_chars and values above max all give nullopt. For example, "0x18" gives 24.
  static std::optional<std::uint64_t> parse_number(const std::string& text, std::uint64_t max) {
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      digits.remove_prefix(2);
      base = 16;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value > max) return std::nullopt;
    return value;
  }

  // The parsed value is at most max, an int, so the cast back to int cannot lose it.
  bool set_int(int& target, const std::string& value, int max, const std::string& key) {
    auto number = parse_number(value, static_cast<std::uint64_t>(max));
    if (!number) return fail(to_lower_key(key) + " must be a whole number from 0 to " + std::to_string(max));
    target = static_cast<int>(*number);
    return true;
  }

  bool set_size(std::size_t& target, const std::string& value, std::size_t max, const std::string& key) {
    auto number = parse_number(value, max);
    if (!number) return fail(to_lower_key(key) + " must be a whole number from 0 to " + std::to_string(max));
    target = static_cast<std::size_t>(*number);
    return true;
  }

  // Case-insensitive: true, yes, on and 1 set true; false, no, off and 0 set false; anything else
  // fails.
  bool set_bool(bool& target, const std::string& value, const std::string& key) {
    const std::string word = text::upper(value);
    if (word == "TRUE" || word == "YES" || word == "ON" || word == "1") {
      target = true;
    } else if (word == "FALSE" || word == "NO" || word == "OFF" || word == "0") {
      target = false;
    } else {
      return fail(to_lower_key(key) + " must be true or false");
    }
    return true;
  }

  // Error messages name keys in lower case, the way the known-key lists spell them.
  static std::string to_lower_key(const std::string& key) {
    std::string out = key;
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }

  // Writes "SOURCE:LINE: message" when an error string was given, and always returns false so
  // callers can return it directly.
  bool fail(const std::string& message) {
    if (error_) *error_ = source_ + ":" + std::to_string(line_number_) + ": " + message;
    return false;
  }

  std::optional<Profile> fail_at_end(const std::string& message) {
    if (error_) *error_ = source_ + ": " + message;
    return std::nullopt;
  }

  const std::string& source_;
  std::string* error_;
  Profile profile_;
  Section section_ = Section::None;
  // Null until the first [info] or [command] header, and only dereferenced when section_ is Body,
  // which is set together with it.
  std::vector<std::string>* body_ = nullptr;
  std::set<std::string> seen_sections_;
  std::set<std::string> seen_keys_;
  int line_number_ = 0;
};

}  // namespace

std::optional<Profile> parse_profile(std::string_view text, const std::string& source, const std::string& default_name,
                                     std::string* error) {
  return ProfileParser(source, error).parse(text, default_name);
}

// The path is also the source in error messages. The default name is what
// platform::fs::file_name_of returns, minus a ".profile" ending when something precedes it, so a
// file called just ".profile" keeps its whole name.
std::optional<Profile> load_profile(const std::string& path, std::string* error) {
  auto text = platform::fs::read_file(path);
  if (!text) {
    if (error) *error = path + ": cannot read the profile";
    return std::nullopt;
  }
  std::string name = platform::fs::file_name_of(path);
  constexpr std::string_view kExtension = ".profile";
  if (name.size() > kExtension.size() && name.ends_with(kExtension)) name.resize(name.size() - kExtension.size());
  return parse_profile(*text, path, name, error);
}

// Walks the ';'-separated fields, trimmed, and returns the first whose prefix is "MDL:" or
// "MODEL:" in any case, with its value trimmed. "MFG:X;MDL: Laser 5 ;" gives "Laser 5"; if no
// field matches, the result is empty.
std::string model_of(const std::string& device_id) {
  std::size_t start = 0;
  while (start < device_id.size()) {
    std::size_t end = device_id.find(';', start);
    if (end == std::string::npos) end = device_id.size();
    std::string_view field = trim(std::string_view(device_id).substr(start, end - start));
    if (text::starts_with_ignoring_case(field, "MDL:")) return std::string(trim(field.substr(4)));
    if (text::starts_with_ignoring_case(field, "MODEL:")) return std::string(trim(field.substr(6)));
    start = end + 1;
  }
  return "";
}

}  // namespace pjlsim
