// Loading and writing the report schedule.
//
// A line is recognised by the first of "D*/*/*_*", "D*/*/*_", "D*/*/" and "W" it contains and its
// numbers are read with the matching pattern; a line that matches none becomes a daily 00:00 entry.
// Only rules in one of the four forms the writers produce, with every number in range and the
// report command exactly, are offered for editing; every other key of the section (the "Start"
// switch, rules with other commands, damaged lines, notification and hourly rules) is written back
// as it was read, so saving a schedule never changes or invents a rule the user did not edit.
#include "schedule_ini.h"

#include <climits>
#include <cstdint>

#include "common/ini_files.h"
#include "platform/ini.h"

namespace zencfg {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads the line against a pattern of literal characters and '#' for an unsigned decimal number
// (blanks before a number are skipped). Stops at the first mismatch; returns how many numbers were
// read and where the scan stopped.
struct ScanResult {
  int count = 0;
  std::size_t end = 0;
  bool complete = false;
};

ScanResult scan(const std::string& line, const char* pattern, int* numbers) {
  ScanResult result;
  std::size_t at = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '#') {
      if (at >= line.size() || line[at] != *p) return result;
      ++at;
      continue;
    }
    while (at < line.size() && is_blank(line[at])) ++at;
    const std::size_t start = at;
    std::int64_t value = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
      if (value <= INT_MAX) value = value * 10 + (line[at] - '0');
      ++at;
    }
    if (at == start) return result;
    numbers[result.count++] = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    result.end = at;
  }
  result.complete = true;
  return result;
}

std::string trimmed(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && is_blank(text[first])) ++first;
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// After the numbers: blanks, "=", blanks and the command's first word.
std::string command_after(const std::string& line, std::size_t at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at >= line.size() || line[at] != '=') return {};
  ++at;
  while (at < line.size() && is_blank(line[at])) ++at;
  std::size_t end = at;
  while (end < line.size() && !is_blank(line[end])) ++end;
  return line.substr(at, end - at);
}

bool in_range(const ScheduleEntry& e) {
  if (e.minute < 0 || e.minute > 59) return false;
  if (e.kind != ScheduleKind::Hourly && (e.hour < 0 || e.hour > 23)) return false;
  if (e.kind == ScheduleKind::Monthly) return e.day >= 1 && e.day <= 31;
  if (e.kind == ScheduleKind::Weekly) return e.weekday >= 0 && e.weekday <= 6;
  return true;
}

}  // namespace

CScheduleIni::CScheduleIni(std::string path) : path_(path.empty() ? kRulesPath : std::move(path)) { Load(); }

ScheduleEntry CScheduleIni::Parse(const std::string& line, bool* matched) {
  ScheduleEntry entry;
  int numbers[3] = {0, 0, 0};
  ScanResult scanned;
  bool recognised = true;
  if (line.find("D*/*/*_*") != std::string::npos) {
    entry.kind = ScheduleKind::Hourly;
    scanned = scan(line, "D*/*/*_*:#", numbers);
    entry.minute = numbers[0];
  } else if (line.find("D*/*/*_") != std::string::npos) {
    entry.kind = ScheduleKind::Daily;
    scanned = scan(line, "D*/*/*_#:#", numbers);
    entry.hour = numbers[0];
    entry.minute = numbers[1];
  } else if (line.find("D*/*/") != std::string::npos) {
    entry.kind = ScheduleKind::Monthly;
    scanned = scan(line, "D*/*/#_#:#", numbers);
    entry.day = scanned.count >= 1 ? numbers[0] : 1;
    entry.hour = numbers[1];
    entry.minute = numbers[2];
  } else if (line.find('W') != std::string::npos) {
    entry.kind = ScheduleKind::Weekly;
    scanned = scan(line, "W#_#:#", numbers);
    entry.weekday = numbers[0];
    entry.hour = numbers[1];
    entry.minute = numbers[2];
  } else {
    recognised = false;
  }
  if (scanned.complete) entry.command = command_after(line, scanned.end);
  entry.notification = line.find("orvek.exe Ravlin") == std::string::npos;

  const std::size_t equals = line.find('=');
  entry.stored_key = line.substr(0, equals);
  entry.stored_value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
  entry.well_formed_report = recognised && scanned.complete && trimmed(line.substr(scanned.end, equals - scanned.end)).empty() &&
                             equals != std::string::npos && trimmed(entry.stored_value) == kReportCommand && in_range(entry);
  if (matched != nullptr) *matched = recognised;
  return entry;
}

int CScheduleIni::Load() {
  entries_.clear();
  const std::vector<std::string> lines = platform::ini::section_lines(path_, kRulesSection);
  if (lines.empty()) return result_ = kEmpty;
  result_ = kLoaded;
  for (const std::string& line : lines) {
    bool matched = false;
    entries_.push_back(Parse(line, &matched));
    if (!matched) result_ = kUnknownLine;
  }
  return result_;
}

void CScheduleIni::Save(const std::vector<ScheduleEntry>& edited) const {
  const zentari::CIniFiles ini(path_);
  ini.DeleteSection(kRulesSection);
  for (const ScheduleEntry& entry : entries_) {
    if (!entry.is_editable_report()) ini.Write(kRulesSection, entry.stored_key, entry.stored_value);
  }
  for (const ScheduleEntry& entry : edited) ini.Write(kRulesSection, rule_key(entry), rule_value(entry));
}

}  // namespace zencfg
