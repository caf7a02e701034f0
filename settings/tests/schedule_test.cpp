// The report schedule: the loader, the rule keys, the list's Add/Edit/Delete/OK/Cancel and the
// entry editor, on real rules files.
#include <gtest/gtest.h>

#include <deque>

#include "platform/ini.h"
#include "schedule_dialogs.h"
#include "settings_fixture.h"

namespace zencfg {
namespace {

using test_support::SettingsFixture;

// Builds an entry with every field set and marked well formed, so rule_key and describe can be
// tested without parsing. The weekday defaults to 0 and the day to 1.
ScheduleEntry entry_of(ScheduleKind kind, int hour, int minute, int weekday = 0, int day = 1) {
  ScheduleEntry e;
  e.kind = kind;
  e.hour = hour;
  e.minute = minute;
  e.weekday = weekday;
  e.day = day;
  e.well_formed_report = true;
  return e;
}

// One row: an entry, the rule key it must format to (ending in a tab) and the line the list shows
// for it, which is empty for an hourly entry.
struct KeyCase {
  ScheduleEntry entry;
  const char* key;
  const char* description;
};

TEST(ScheduleEntryText, KeysAndDescriptionsOfEachKind) {
  const KeyCase cases[] = {
      {entry_of(ScheduleKind::Daily, 8, 30), "D*/*/*_8:30\t", "Every Day (08:30)"},
      {entry_of(ScheduleKind::Weekly, 8, 30, 1), "W1_8:30\t", "Every Week (Mon.) (08:30)"},
      {entry_of(ScheduleKind::Weekly, 23, 45, 6), "W6_23:45\t", "Every Week (Sat.) (23:45)"},
      {entry_of(ScheduleKind::Monthly, 8, 30, 0, 15), "D*/*/15_08:30\t", "Every Month (On the 15.) (08:30)"},
      {entry_of(ScheduleKind::Hourly, 0, 40), "D*/*/*_*:40\t", ""},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(rule_key(c.entry), c.key);
    EXPECT_EQ(describe(c.entry), c.description);
  }
  ScheduleEntry notification = entry_of(ScheduleKind::Hourly, 0, 40);
  notification.notification = true;
  // The value starts with a space, and the notification flag chooses the command: set gives the
  // notification rule's command, clear gives the report rule's.
  EXPECT_EQ(rule_value(notification), " orvek.exe Notification");
  EXPECT_EQ(rule_value(entry_of(ScheduleKind::Daily, 8, 30)), " orvek.exe Ravlin");
}

// A duplicate has the same kind and time plus the field that kind uses. The weekday matters for
// weekly entries, but the day does not, so days 3 and 9 still match. The day matters for monthly
// entries. A daily and a weekly entry at the same time never match.
TEST(ScheduleEntryText, Duplicates) {
  EXPECT_TRUE(is_duplicate(entry_of(ScheduleKind::Daily, 8, 30), entry_of(ScheduleKind::Daily, 8, 30)));
  EXPECT_FALSE(is_duplicate(entry_of(ScheduleKind::Weekly, 8, 30, 1), entry_of(ScheduleKind::Weekly, 8, 30, 2)));
  EXPECT_TRUE(is_duplicate(entry_of(ScheduleKind::Weekly, 8, 30, 1, 3), entry_of(ScheduleKind::Weekly, 8, 30, 1, 9)));
  EXPECT_FALSE(is_duplicate(entry_of(ScheduleKind::Monthly, 8, 30, 0, 1), entry_of(ScheduleKind::Monthly, 8, 30, 0, 2)));
  EXPECT_FALSE(is_duplicate(entry_of(ScheduleKind::Daily, 8, 30), entry_of(ScheduleKind::Weekly, 8, 30)));
}

// One parse case: the line, the fields Parse must produce, whether the entry may be edited, and
// whether the line matched a known rule form, reported through Parse's out parameter.
struct ParseCase {
  const char* line;
  ScheduleKind kind;
  int day, weekday, hour, minute;
  bool notification;
  bool editable;
  bool matched;
};

// A line can match a rule form yet stay out of the editor. This happens for an hourly rule, a
// notification rule, extra text after the time or command, a space before the hour, a missing
// hour, or an hour, weekday or day out of range. Fields already read keep their values. A dated
// key such as "D2030/1/1_8:00" matches no form.
TEST(ScheduleParse, LinesOfEachKindAndDamagedOnes) {
  const ParseCase cases[] = {
      {"D*/*/*_*:40\t= orvek.exe Notification", ScheduleKind::Hourly, 1, 0, 0, 40, true, false, true},
      {"D*/*/*_*:40= orvek.exe Ravlin", ScheduleKind::Hourly, 1, 0, 0, 40, false, false, true},
      {"D*/*/*_8:30= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 8, 30, false, true, true},
      {"D*/*/*_08:05\t= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 8, 5, false, true, true},
      {"D*/*/15_08:30= orvek.exe Ravlin", ScheduleKind::Monthly, 15, 0, 8, 30, false, true, true},
      {"W1_8:30= orvek.exe Ravlin", ScheduleKind::Weekly, 1, 1, 8, 30, false, true, true},
      {"W2_9:00= orvek.exe Notification", ScheduleKind::Weekly, 1, 2, 9, 0, true, false, true},
      // Damaged or foreign rules are read but never offered for editing.
      {"Start=1", ScheduleKind::Daily, 1, 0, 0, 0, true, false, false},
      {"garbage orvek.exe Ravlin=x", ScheduleKind::Daily, 1, 0, 0, 0, false, false, false},
      {"XW=orvek.exe Ravlin", ScheduleKind::Weekly, 1, 0, 0, 0, false, false, true},
      {"D*/*/*_8:30= orvek.exe Ravlin /X", ScheduleKind::Daily, 1, 0, 8, 30, false, false, true},
      {"D*/*/*_8:30junk= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 8, 30, false, false, true},
      {"D*/*/*_ 8:05= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 8, 5, false, false, true},
      {"D*/*/*_:30= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 0, 0, false, false, true},
      {"D*/*/*_25:30= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 25, 30, false, false, true},
      {"W9_8:30= orvek.exe Ravlin", ScheduleKind::Weekly, 1, 9, 8, 30, false, false, true},
      {"D*/*/0_8:30= orvek.exe Ravlin", ScheduleKind::Monthly, 0, 0, 8, 30, false, false, true},
      {"D*/*/*_99999999999999:30= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 2147483647, 30, false, false, true},
      {"D2030/1/1_8:00= orvek.exe Ravlin", ScheduleKind::Daily, 1, 0, 0, 0, false, false, false},
  };
  // Each case is checked field by field under its own trace, so a failure names its line. The
  // overflowing-hour case shows an hour too large for int read as 2147483647 rather than wrapping,
  // and that entry is still kept out of the editor.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    bool matched = false;
    const ScheduleEntry e = CScheduleIni::Parse(c.line, &matched);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.day, c.day);
    EXPECT_EQ(e.weekday, c.weekday);
    EXPECT_EQ(e.hour, c.hour);
    EXPECT_EQ(e.minute, c.minute);
    EXPECT_EQ(e.notification, c.notification);
    EXPECT_EQ(e.is_editable_report(), c.editable);
    EXPECT_EQ(matched, c.matched);
  }
}

// The list's view: a script of answers for the questions it asks.
class FakeScheduleView : public ScheduleListView {
 public:
  std::vector<std::string> lines;
  // The Add, Edit and Delete enables as the dialog last set them.
  bool add = false, edit = false, remove = false;
  // Indices of the selected list lines, which Delete uses. focus is the single line Edit works on,
  // and -1 means none.
  std::vector<int> selection;
  int focus = -1;
  std::vector<std::string> messages;
  // The answer to every yes/no question. Each question is also stored in messages, so a test sees
  // which questions were asked and in what order.
  bool yes = true;
  // Each editor run: a function that plays the user's part on the editor.
  std::deque<std::function<std::optional<ScheduleEntry>(CSCheduleUI&)>> editor_script;
  // Empty until the list dialog ends, then true for OK and false for Cancel.
  std::optional<bool> closed;

  void show_lines(const std::vector<std::string>& l) override { lines = l; }
  void enable_buttons(bool a, bool e, bool r) override {
    add = a;
    edit = e;
    remove = r;
  }
  std::vector<int> selected_lines() const override { return selection; }
  int focus_line() const override { return focus; }
  void show_message(const std::string& text) override { messages.push_back(text); }
  bool ask_yes_no(const std::string& text) override {
    messages.push_back(text);
    return yes;
  }
  // Each editor run takes the next scripted step, so the script must hold one step for each Add or
  // Edit the test triggers.
  std::optional<ScheduleEntry> run_editor(CSCheduleUI& editor) override {
    EXPECT_FALSE(editor_script.empty());
    auto step = editor_script.front();
    editor_script.pop_front();
    return step(editor);
  }
  void end_dialog(bool accepted) override { closed = accepted; }
};

// The editor played by a user who sets these controls and presses OK.
std::function<std::optional<ScheduleEntry>(CSCheduleUI&)> choose(ScheduleKind kind, int hour, int quarter,
                                                                 int weekday = 0, int day = 1) {
  // Starts from what the editor shows and changes only the kind, the hour and quarter items, the
  // weekday item and the day, so the editor's own accept decides the result. Hour 8 with quarter 2
  // gives 08:30, hour 9 with quarter 0 gives 09:00, and quarter 3 gives 45 minutes.
  return [=](CSCheduleUI& editor) {
    ScheduleEditorState state = editor.shown();
    state.kind = kind;
    state.hour_item = hour;
    state.minute_item = quarter;
    state.weekday_item = weekday;
    state.day = day;
    return editor.accept(state);
  };
}

// Each test builds the list dialog over the fixture's rules file and program starter, with the
// scripted view.
class ScheduleListTest : public SettingsFixture {
 protected:
  FakeScheduleView view_;
  CLogScheduleDlg dialog_{rules_path_, starter_, view_};

  // Writes each pair under RULES and stops the test as soon as one write fails.
  void write_rules(std::initializer_list<std::pair<const char*, const char*>> rules) {
    for (const auto& [key, value] : rules) ASSERT_TRUE(platform::ini::write_string(rules_path_, "RULES", key, value));
  }
  // The RULES section as raw key=value lines, used to check the order and spelling of what is
  // written back.
  std::vector<std::string> rule_lines() const { return platform::ini::section_lines(rules_path_, "RULES"); }
};

// The notification rule is not shown, so the list starts empty with only Add enabled. The added
// daily report is written after the kept rule, and the program start happens only on OK, not on
// Add.
TEST_F(ScheduleListTest, NotificationRuleIsKeptAndTheNewReportRuleFollowsIt) {
  write_rules({{"D*/*/*_*:40\t", " orvek.exe Notification"}});
  dialog_.open();
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_TRUE(view_.add);
  EXPECT_FALSE(view_.edit);
  EXPECT_FALSE(view_.remove);
  view_.editor_script.push_back(choose(ScheduleKind::Daily, 8, 2));
  dialog_.on_add();
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"Every Day (08:30)"}));
  EXPECT_TRUE(starter_.started.empty());
  dialog_.on_ok();
  EXPECT_EQ(rule_lines(), (std::vector<std::string>{"D*/*/*_*:40= orvek.exe Notification", "D*/*/*_8:30= orvek.exe Ravlin"}));
  EXPECT_EQ(starter_.started, (std::vector<std::string>{".\\kalvi.exe /R"}));
  EXPECT_EQ(view_.closed, true);
}

// Adds a weekly and a monthly entry and checks both key forms on disk. It then rereads the file
// with a new CScheduleIni to show that the monthly key reads back as a report on day 15 at 08:30.
TEST_F(ScheduleListTest, WeeklyAndMonthlyEntriesAreWrittenInTheirForms) {
  dialog_.open();
  view_.editor_script.push_back(choose(ScheduleKind::Weekly, 8, 2, 1));
  view_.editor_script.push_back(choose(ScheduleKind::Monthly, 8, 2, 0, 15));
  dialog_.on_add();
  dialog_.on_add();
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"Every Week (Mon.) (08:30)", "Every Month (On the 15.) (08:30)"}));
  dialog_.on_ok();
  EXPECT_EQ(rule_lines(), (std::vector<std::string>{"W1_8:30= orvek.exe Ravlin", "D*/*/15_08:30= orvek.exe Ravlin"}));
  CScheduleIni reread(rules_path_);
  ASSERT_EQ(reread.Count(), 2);
  const ScheduleEntry& monthly = reread.entries()[1];
  EXPECT_EQ(monthly.kind, ScheduleKind::Monthly);
  EXPECT_EQ(monthly.day, 15);
  EXPECT_EQ(monthly.hour, 8);
  EXPECT_EQ(monthly.minute, 30);
  EXPECT_FALSE(monthly.notification);
}

// Adding a daily 08:30 beside a stored one shows the duplication message and leaves two lines. A
// weekly entry on weekday 2 beside the stored weekday 1 is added, giving three.
TEST_F(ScheduleListTest, DuplicatesAreRefused) {
  write_rules({{"D*/*/*_8:30", " orvek.exe Ravlin"}, {"W1_8:30", " orvek.exe Ravlin"}});
  dialog_.open();
  view_.editor_script.push_back(choose(ScheduleKind::Daily, 8, 2));
  dialog_.on_add();
  EXPECT_EQ(view_.messages, (std::vector<std::string>{"Duplication Error."}));
  EXPECT_EQ(view_.lines.size(), 2u);
  view_.editor_script.push_back(choose(ScheduleKind::Weekly, 8, 2, 2));
  dialog_.on_add();
  EXPECT_EQ(view_.lines.size(), 3u) << "Tuesday beside Monday is no duplicate";
}

TEST_F(ScheduleListTest, EditingIntoACopyOfAnotherEntryRemovesTheEditedOne) {
  write_rules({{"D*/*/*_8:30", " orvek.exe Ravlin"}, {"D*/*/*_9:00", " orvek.exe Ravlin"}});
  dialog_.open();
  view_.focus = 0;
  view_.editor_script.push_back(choose(ScheduleKind::Daily, 9, 0));
  dialog_.on_edit();
  EXPECT_EQ(view_.messages, (std::vector<std::string>{"Duplication Error."}));
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"Every Day (09:00)"}));
}

// A stored 8:50 lies between quarters. The editor shows quarter item 3, that is 45 minutes, and
// accepting that state unchanged gives 08:45, which counts as a change and updates the line.
TEST_F(ScheduleListTest, EditorRoundsTheMinuteToItsQuarterAndCountsThatAsAChange) {
  write_rules({{"D*/*/*_8:50", " orvek.exe Ravlin"}});
  dialog_.open();
  view_.focus = 0;
  view_.editor_script.push_back([](CSCheduleUI& editor) {
    EXPECT_EQ(editor.shown().minute_item, 3);
    return editor.accept(editor.shown());
  });
  dialog_.on_edit();
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"Every Day (08:45)"}));
}

// Editing ends as Cancel, with no value, when the accepted state gives the same entry as before. A
// field the kind ignores, such as a weekly entry's day, does not count. Adding always returns a
// value. A monthly entry with day 0 is shown as day 1, and accepting day 40 ends with day 1.
TEST_F(ScheduleListTest, EditorEndsAsCancelWhenNothingChanged) {
  CSCheduleUI editor(false, entry_of(ScheduleKind::Weekly, 8, 30, 1, 1));
  ScheduleEditorState state = editor.shown();
  state.day = 20;  // the day does not matter for a weekly entry
  EXPECT_FALSE(editor.accept(state).has_value());
  state.weekday_item = 2;
  EXPECT_TRUE(editor.accept(state).has_value());
  CSCheduleUI adding(true, entry_of(ScheduleKind::Daily, 0, 0));
  EXPECT_TRUE(adding.accept(adding.shown()).has_value()) << "adding always ends with OK";
  CSCheduleUI monthly(true, entry_of(ScheduleKind::Monthly, 0, 0, 0, 0));
  EXPECT_EQ(monthly.shown().day, 1);
  ScheduleEditorState bad_day = monthly.shown();
  bad_day.day = 40;
  EXPECT_EQ(monthly.accept(bad_day)->day, 1);
}

TEST_F(ScheduleListTest, DeleteRemovesExactlyTheSelectedLines) {
  write_rules({{"D*/*/*_1:00", " orvek.exe Ravlin"},
               {"D*/*/*_2:00", " orvek.exe Ravlin"},
               {"D*/*/*_3:00", " orvek.exe Ravlin"},
               {"D*/*/*_4:00", " orvek.exe Ravlin"},
               {"D*/*/*_5:00", " orvek.exe Ravlin"}});
  dialog_.open();
  view_.selection = {1, 3};
  dialog_.on_selection_changed();
  EXPECT_FALSE(view_.edit);
  EXPECT_TRUE(view_.remove);
  view_.yes = false;
  dialog_.on_delete();
  EXPECT_EQ(view_.lines.size(), 5u);
  view_.yes = true;
  dialog_.on_delete();
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"Every Day (01:00)", "Every Day (03:00)", "Every Day (05:00)"}));
  EXPECT_EQ(view_.messages, (std::vector<std::string>{"Delete this schedule?", "Delete this schedule?"}));
}

// The 40 keys are monthly. They are days 1 to 28 at 10:00, then days 1 to 12 at 11:00, from i % 28
// + 1 and i / 28 + 10. The list shows only 32 and disables Add, yet OK writes all 40 back.
TEST_F(ScheduleListTest, ThirtyTwoLinesAtMostButEveryEntryIsWrittenBack) {
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(platform::ini::write_string(rules_path_, "RULES", "D*/*/" + std::to_string(i % 28 + 1) + "_" +
                                                                       std::to_string(i / 28 + 10) + ":00",
                                            " orvek.exe Ravlin"));
  }
  dialog_.open();
  EXPECT_EQ(view_.lines.size(), 32u);
  EXPECT_FALSE(view_.add);
  dialog_.on_ok();
  EXPECT_EQ(rule_lines().size(), 40u);
}

// Add and Delete change only the dialog's copy. Cancel leaves the file byte for byte as it was,
// starts nothing and closes with false.
TEST_F(ScheduleListTest, CancelWritesNothingAndDoesNotReload) {
  write_rules({{"D*/*/*_8:30", " orvek.exe Ravlin"}});
  const std::string before = file_bytes(rules_path_);
  dialog_.open();
  view_.editor_script.push_back(choose(ScheduleKind::Daily, 9, 0));
  dialog_.on_add();
  view_.selection = {0};
  dialog_.on_delete();
  dialog_.on_cancel();
  EXPECT_EQ(file_bytes(rules_path_), before);
  EXPECT_TRUE(starter_.started.empty());
  EXPECT_EQ(view_.closed, false);
}

// Several rules are not shown: a non-rule line, a notification rule, an hourly report, a rule with
// a different command and an unmatched line. These and a separate section come back unchanged
// after the only shown entry is deleted and OK is pressed.
TEST_F(ScheduleListTest, RulesTheListDoesNotEditSurviveAsTheyWere) {
  ASSERT_TRUE(platform::ini::write_string(rules_path_, "VERSION", "Ver", "1"));
  write_rules({{"Start", "1"},
               {"D*/*/*_*:40\t", " orvek.exe Notification"},
               {"D*/*/*_*:10", " orvek.exe Ravlin"},
               {"D*/*/*_6:00", " backup.exe /all"},
               {"W1_8:30", " orvek.exe Ravlin"},
               {"bogus line orvek.exe Ravlin", "x"}});
  dialog_.open();
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"Every Week (Mon.) (08:30)"}));
  view_.selection = {0};
  dialog_.on_delete();
  dialog_.on_ok();
  EXPECT_EQ(rule_lines(), (std::vector<std::string>{"Start=1", "D*/*/*_*:40= orvek.exe Notification",
                                                    "D*/*/*_*:10= orvek.exe Ravlin", "D*/*/*_6:00= backup.exe /all",
                                                    "bogus line orvek.exe Ravlin=x"}));
  std::string version;
  platform::ini::read_string(rules_path_, "VERSION", "Ver", "", version);
  EXPECT_EQ(version, "1");
}

// The summary entry is the first editable report in file order. The hourly report and the weekly
// notification come first but are skipped, so the Friday 17:45 entry is chosen. Load rereads the
// file to four entries, one unmatched line makes it return kUnknownLine, and a missing file gives
// kEmpty.
TEST_F(ScheduleListTest, SummaryIsTheFirstEditableReportRule) {
  write_rules({{"D*/*/*_*:40", " orvek.exe Ravlin"}, {"W3_7:15", " orvek.exe Notification"}});
  CScheduleIni rules(rules_path_);
  EXPECT_EQ(rules.Result(), CScheduleIni::kLoaded);
  write_rules({{"W5_17:45", " orvek.exe Ravlin"}, {"D*/*/*_8:30", " orvek.exe Ravlin"}});
  rules.Load();
  ASSERT_EQ(rules.Count(), 4);
  const auto first = std::find_if(rules.entries().begin(), rules.entries().end(),
                                  [](const ScheduleEntry& e) { return e.is_editable_report(); });
  EXPECT_EQ(describe(*first), "Every Week (Fri.) (17:45)");
  write_rules({{"nonsense", "1"}});
  EXPECT_EQ(rules.Load(), CScheduleIni::kUnknownLine);
  EXPECT_EQ(CScheduleIni(platform::fs::join(dir_.path(), "missing.ini")).Result(), CScheduleIni::kEmpty);
}

}  // namespace
}  // namespace zencfg

namespace zencfg {
namespace {

// Whatever a rules line holds, an entry offered for editing is written back as the same rule:
// formatting its key and reading that key again gives the same entry.
TEST(ScheduleParse, EditableEntriesOfArbitraryLinesSurviveTheirOwnKey) {
  // Each template is a key form whose # marks are filled from the numbers list. That list includes
  // 0, 23, 24, 59, 60, a leading-zero form, 4294967296 (2^32) and an empty field.
  const char* templates[] = {"D*/*/*_*:#", "D*/*/*_#:#", "D*/*/#_#:#", "W#_#:#"};
  const char* numbers[] = {"0", "8", "12", "23", "24", "30", "59", "60", "99", "007", "4294967296", ""};
  const char* noise[] = {" ", "\t", "*", "/", "_", ":", "x", "\xff", "=", "-", "+1"};
  const char* commands[] = {"= orvek.exe Ravlin", "\t= orvek.exe Ravlin", "=orvek.exe Ravlin ", "= orvek.exe Ravlin x",
                            "= orvek.exe Notification"};
  // A fixed seed and a linear congruential step make the 20000 lines the same on every run, so a
  // failure reproduces. Each draw keeps bits 16 to 30 of the state, a value from 0 to 32767.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  int editable = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    for (const char* c = templates[next() % std::size(templates)]; *c != '\0'; ++c) {
      line += *c == '#' ? numbers[next() % std::size(numbers)] : std::string(1, *c);
    }
    // About one line in three gets one noise token inserted at any position, from the start to
    // just past the end.
    if (next() % 3 == 0) line.insert(next() % (line.size() + 1), noise[next() % std::size(noise)]);
    line += commands[next() % std::size(commands)];
    // Only entries Parse offers for editing are checked. For each, the key from rule_key, with its
    // last character (the tab) replaced by '=' and followed by rule_value, must parse back as
    // editable with the same kind and description.
    const ScheduleEntry entry = CScheduleIni::Parse(line);
    if (!entry.is_editable_report()) continue;
    ++editable;
    const std::string key = rule_key(entry);
    const ScheduleEntry again = CScheduleIni::Parse(key.substr(0, key.size() - 1) + "=" + rule_value(entry));
    ASSERT_TRUE(again.is_editable_report()) << line;
    EXPECT_EQ(again.kind, entry.kind) << line;
    EXPECT_EQ(describe(again), describe(entry)) << line;
  }
  // Requires more than 100 editable lines, so the round trip has been checked on a real sample
  // rather than passing on none.
  EXPECT_GT(editable, 100);
}

}  // namespace
}  // namespace zencfg
