/*
 * Each line gets CR LF and, under NulBytes::AfterLines, a NUL. format_reply lays out the echo,
 * optional status, value lines, padding line, form feed and final NUL in that order, each step
 * switched by one fault.
 */
#include "reply_format.h"

namespace pjlsim {
namespace {

void append_line(std::string& out, std::string_view line, const Faults& faults) {
  out += line;
  out += kLineEnd;
  if (faults.nul_bytes == NulBytes::AfterLines) out += '\0';
}

std::string_view line_break(ValueBreak kind) {
  switch (kind) {
    case ValueBreak::CrLf: return "\r\n";
    case ValueBreak::Cr: return "\r";
    case ValueBreak::Lf: return "\n";
    default: return "";
  }
}

}  // namespace

// With CrLf, "SPEED=100" has value_start 6 and middle 6+3/2=7, giving "SPEED=1", CR LF,
// break_text, CR LF, "00". An empty line breaks at 0.
std::string break_value(std::string_view line, const Faults& faults) {
  if (faults.value_break == ValueBreak::Off) return std::string(line);
  const std::size_t separator = line.find_last_of("=\t");
  const std::size_t value_start = separator == std::string_view::npos ? 0 : separator + 1;
  const std::size_t middle = value_start + (line.size() - value_start) / 2;
  const std::string_view lb = line_break(faults.value_break);
  return std::string(line.substr(0, middle)) + std::string(lb) + faults.break_text + std::string(lb) +
         std::string(line.substr(middle));
}

std::string format_reply(std::string_view echo, const std::vector<std::string>& lines, const Faults& faults,
                         std::string_view status) {
  std::string out;
  append_line(out, echo, faults);
  // The status goes in as given, with no line end added.
  if (faults.ustatus_in_replies) out += status;
  for (const auto& line : lines) append_line(out, break_value(line, faults), faults);
  if (faults.padding_bytes > 0) append_line(out, std::string(faults.padding_bytes, 'X'), faults);
  if (faults.form_feed) out += kFormFeed;
  if (faults.nul_bytes == NulBytes::AfterReply) out += '\0';
  return out;
}

}  // namespace pjlsim
