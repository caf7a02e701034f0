#include "pjl_stream.h"

#include "text.h"

namespace pjlsim {
namespace {

constexpr std::string_view kPjlPrefix = "@PJL";

bool is_line_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

bool is_proper_prefix_of(std::string_view text, std::string_view whole, bool ignore_case) {
  if (text.size() >= whole.size()) return false;
  return ignore_case ? text::equal_ignoring_case(text, whole.substr(0, text.size())) : whole.starts_with(text);
}

// "ENTER LANGUAGE=..." switches the rest of the job, up to the next UEL, to print data.
bool is_enter_language(std::string_view line) {
  return normalise_command(line).starts_with("@PJL ENTER LANGUAGE");
}

}  // namespace

std::vector<StreamEvent> PjlStreamParser::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<StreamEvent> events;
  while (step(events)) {
  }
  return events;
}

void PjlStreamParser::skip(std::size_t count) {
  pending_.erase(0, count);
  skipped_ += count;
}

// Drops print data up to a UEL; keeps a tail that may be the start of one. True when a UEL
// was reached (and is left at the front of the buffer).
bool PjlStreamParser::skip_print_data() {
  const std::size_t uel = pending_.find(kUel);
  if (uel != std::string::npos) {
    skip(uel);
    return true;
  }
  std::size_t keep = std::min(pending_.size(), kUel.size() - 1);
  while (keep > 0 && !kUel.starts_with(std::string_view(pending_).substr(pending_.size() - keep))) --keep;
  skip(pending_.size() - keep);
  return false;
}

// Makes one step of progress; false when more bytes are needed.
bool PjlStreamParser::step(std::vector<StreamEvent>& events) {
  switch (mode_) {
    case Mode::PrintData:
      if (!skip_print_data()) return false;
      mode_ = Mode::LineStart;
      return true;

    case Mode::LongLine: {
      const std::size_t uel = pending_.find(kUel);
      const std::size_t lf = pending_.find('\n');
      if (lf != std::string::npos && (uel == std::string::npos || lf < uel)) {
        skip(lf + 1);
        mode_ = Mode::LineStart;
        return true;
      }
      if (uel != std::string::npos) {
        skip(uel);
        mode_ = Mode::LineStart;
        return true;
      }
      skip_print_data();  // keeps a possible UEL start
      return false;
    }

    case Mode::LineStart: {
      std::size_t spaces = 0;
      while (spaces < pending_.size() && is_line_space(pending_[spaces])) ++spaces;
      if (spaces > 0) skip(spaces);
      if (pending_.empty()) return false;
      const std::string_view view = pending_;
      if (view.starts_with(kUel)) {
        pending_.erase(0, kUel.size());
        events.push_back({StreamEvent::Kind::Uel, {}});
        return true;
      }
      if (is_proper_prefix_of(view, kUel, false)) return false;
      if (is_proper_prefix_of(view, kPjlPrefix, true)) return false;
      if (text::starts_with_ignoring_case(view, kPjlPrefix)) {
        if (view.size() == kPjlPrefix.size()) return false;
        const char next = view[kPjlPrefix.size()];
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n') {
          mode_ = Mode::InCommand;
          return true;
        }
      }
      mode_ = Mode::PrintData;
      return true;
    }

    case Mode::InCommand: {
      const std::size_t lf = pending_.find('\n');
      const std::size_t uel = pending_.find(kUel);
      if (uel != std::string::npos && (lf == std::string::npos || uel < lf)) {
        // A UEL cuts an unfinished line short: the line is dropped, the UEL still counts.
        skip(uel);
        mode_ = Mode::LineStart;
        return true;
      }
      if (lf == std::string::npos) {
        if (pending_.size() > kMaxCommandLineBytes) mode_ = Mode::LongLine;
        return mode_ == Mode::LongLine;
      }
      if (lf > kMaxCommandLineBytes) {
        skip(lf + 1);
        mode_ = Mode::LineStart;
        return true;
      }
      std::string line = pending_.substr(0, lf);
      pending_.erase(0, lf + 1);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      mode_ = is_enter_language(line) ? Mode::PrintData : Mode::LineStart;
      events.push_back({StreamEvent::Kind::Command, std::move(line)});
      return true;
    }
  }
  return false;
}

}  // namespace pjlsim
