#pragma once
// CScheduleIni: reads the rules of the scheduler rules file into schedule entries, and writes a
// schedule back as a whole new "RULES" section.
#include <string>
#include <vector>

#include "schedule_entry.h"

namespace zencfg {

inline constexpr const char* kRulesPath = ".\\kalvi.ini";
inline constexpr const char* kRulesSection = "RULES";
inline constexpr const char* kSchedulerReload = ".\\kalvi.exe /R";

class CScheduleIni {
 public:
  static constexpr int kLoaded = 0;
  static constexpr int kEmpty = -1;        // the section is empty or missing
  static constexpr int kUnknownLine = -3;  // a line matched none of the four patterns

  // Loads at once; an empty path selects kRulesPath.
  explicit CScheduleIni(std::string path = {});

  // Reads the section again. The whole section is read, however long: a rule that the loader did
  // not see would be lost when the schedule is written back.
  int Load();
  int Result() const { return result_; }
  const std::vector<ScheduleEntry>& entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Path() const { return path_; }

  // Replaces the section: first every loaded entry that the schedule list does not edit, exactly
  // as it was read, then the edited report entries in their order.
  void Save(const std::vector<ScheduleEntry>& edited) const;

  // One line of the section ("key=value" as stored) as an entry.
  static ScheduleEntry Parse(const std::string& line, bool* matched = nullptr);

 private:
  std::string path_;
  std::vector<ScheduleEntry> entries_;
  int result_ = kEmpty;
};

}  // namespace zencfg
