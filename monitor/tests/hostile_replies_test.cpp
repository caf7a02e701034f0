// The shipped scripts against a printer whose every reply is hostile: line breaks of every kind
// inside values, forged data-file lines after them, stray quotes, unsolicited status between the
// echo and the answer. Whatever the printer sends, the data file keeps its shape and no forged
// line reaches it.
#include <gtest/gtest.h>

#include <set>

#include "data_file_shape.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "printer_pass.h"
#include "script.h"
#include "script_engine_fakes.h"

namespace orvek {
namespace {

using test_support::piece;
using test_support::ReadStep;

constexpr std::string_view kForged = "FORGED,\"0\"";

// The reply keys a script looks for, decoded as the readers use them.
std::set<std::string> reply_keys(const Script& script) {
  std::set<std::string> keys;
  for (int n = 0; n < script.line_count(); ++n) {
    const std::string key = decode_reply_key(script_field(*script.line(n), field::kReplyKey));
    if (!key.empty() && key != "*") keys.insert(key);
  }
  return keys;
}

// One reply that every reader and parser finds something in, each find carrying the line break.
std::string hostile_reply(const std::string& command, const std::set<std::string>& keys, const std::string& lb) {
  const std::string forged = lb + std::string(kForged) + lb;
  if (command.find("VMMETERREAD") != std::string::npos) {
    // The meter block is the printer's own lines by design: its lines are kept, but each stays
    // one line with its quotes paired.
    return command + lb + "MODEL=\"X\"" + lb + "COUNT,\"5" + lb + "A\rB\nC,\"" + "\f";
  }
  std::string reply = command + lb;
  reply += "@PJL USTATUS DEVICE" + lb + "CODE=40000" + forged + "\f";
  reply += "CODE=1" + lb + "XCODE=\"2" + forged;
  for (const std::string& key : keys) {
    reply += key + (key.ends_with('=') ? "" : "=") + "\"v,1" + forged;
  }
  reply += "\tA4\t1" + forged + "\tB5\t\"2" + forged;
  reply += "\t1\tE1" + forged + "\t100" + lb;
  reply += "DATA=\"AB" + forged + "\"" + lb;
  reply += "ENGINETYPE=\"LA" + forged;
  reply += "\f";
  return reply;
}

struct HostileCase {
  const char* name;
  const char* script;
  std::string line_break;
  bool in_pieces;  // the reply arrives cut into three pieces
};

class HostilePrinter : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePrinter, CannotBreakTheDataFile) {
  const HostileCase& c = GetParam();
  platform::fs::TempDirectory dir;
  RunState state;
  state.script_path = std::string(ZENTARI_PROFILES_DIR) + "/" + c.script;
  state.data_file.data_path = dir.path() + "/result.csv";
  state.data_file.temp_path = dir.path() + "/result.tmp";
  state.other_makers_allowed = true;
  state.fix_page_count_models = "Velmora";
  const Script script = Script::load(state.script_path);
  ASSERT_FALSE(script.empty());
  const std::set<std::string> keys = reply_keys(script);

  platform::VirtualClock clock;
  test_support::FakePortAccess port;
  port.answer = [&](const std::string& command) {
    const std::string reply = hostile_reply(command, keys, c.line_break);
    if (!c.in_pieces) return std::vector<ReadStep>{piece(reply)};
    const std::size_t third = reply.size() / 3;
    return std::vector<ReadStep>{piece(reply.substr(0, third)), piece(reply.substr(third, third)),
                                 piece(reply.substr(2 * third))};
  };
  test_support::RecordingHooks hooks;
  DebugLog log(clock);
  EngineContext context{port, hooks, log, clock};
  PortRecord record;
  record.port_name = "USB001";
  record.printer_name = "Laser\r\nFORGED";
  record.device_id = "MFG:Velmora;CMD:PJL;MDL:Color Laser\r\nFORGED,\"0\";";
  record.model = "Color Laser";
  record.port_flags = port_flag::kAvailable;
  run_printer_pass(record, state, context);

  const std::string bytes = platform::fs::read_file(state.data_file.temp_path).value_or("");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(zentari_test::data_file_shape_fault(bytes), "") << bytes;
  EXPECT_EQ(bytes.find("\r\n" + std::string(kForged)), std::string::npos) << bytes;
  EXPECT_FALSE(bytes.starts_with(kForged)) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePrinter,
    ::testing::Values(HostileCase{"RavlinCrLf", "Ravlin.csv", "\r\n", false},
                      HostileCase{"RavlinBareCr", "Ravlin.csv", "\r", false},
                      HostileCase{"RavlinBareLf", "Ravlin.csv", "\n", false},
                      HostileCase{"RavlinInPieces", "Ravlin.csv", "\r\n", true},
                      HostileCase{"NotificationCrLf", "Notification.csv", "\r\n", false},
                      HostileCase{"NotificationBareCr", "Notification.csv", "\r", false},
                      HostileCase{"NotificationBareLf", "Notification.csv", "\n", false},
                      HostileCase{"NotificationInPieces", "Notification.csv", "\r\n", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvek
