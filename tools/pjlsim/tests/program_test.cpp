// The pjlsim program and its server on real sockets of 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "options.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "server.h"

namespace pjlsim {
namespace {

// Limits on the real clock; startup gets the longest wait because the program runs as a separate
// process.
constexpr int kStartupWaitMs = 20000;
constexpr int kReplyWaitMs = 10000;
constexpr std::int64_t kPollMs = 20;

// Both paths come from build-time macros.
const std::string kProgram = std::string(ZENTARI_INSTALL_DIR) + "/pjlsim";
const std::string kProfiles = PJLSIM_PROFILE_DIR;

// Waits for the ready file and returns its text ("NAME PORT" lines).
std::string wait_for_ready_file(const std::string& path) {
  platform::Clock& clock = platform::system_clock();
  const std::int64_t deadline = clock.monotonic_ms() + kStartupWaitMs;
  while (clock.monotonic_ms() < deadline) {
    if (auto text = platform::fs::read_file(path)) return *text;
    clock.sleep_ms(kPollMs);
  }
  // On timeout the empty text makes port_of return 0, which the callers' ASSERT_NE then reports
  // together with the text.
  return "";
}

// Finds "NAME " and parses the digits after it; stoi stops at the newline. For example,
// "mono-laser 41234\n" with the name mono-laser gives 41234. A missing name gives 0.
std::uint16_t port_of(const std::string& ready, const std::string& name) {
  const auto at = ready.find(name + " ");
  if (at == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::stoi(ready.substr(at + name.size() + 1)));
}

// Sends the bytes and reads up to and including the first form feed.
std::string exchange(std::uint16_t port, const std::string& bytes) {
  auto stream = platform::net::TcpStream::connect("127.0.0.1", port, kReplyWaitMs);
  // Returns a marker string instead of failing, so the caller's EXPECT_EQ shows it.
  if (!stream) return "<no connection>";
  EXPECT_TRUE(stream->write_all(bytes));
  std::string reply;
  char buffer[1024];
  platform::Clock& clock = platform::system_clock();
  const std::int64_t deadline = clock.monotonic_ms() + kReplyWaitMs;
  // Reads in 100 ms slices until a form feed has arrived or the deadline passes; a negative read
  // ends the loop and returns the partial reply.
  while (reply.find('\f') == std::string::npos && clock.monotonic_ms() < deadline) {
    const long got = stream->read_some(buffer, sizeof(buffer), 100);
    if (got < 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  return reply;
}

// What the simulator did with these arguments; one that could not be started is a failure.
platform::ProcessOutcome run_program(const std::string& arguments, std::int64_t timeout_ms = kStartupWaitMs) {
  platform::StartOptions options;
  // Waits for the process to exit, so the call blocks until exit or until the timeout.
  options.wait = platform::WaitMode::UntilExit;
  options.timeout_ms = timeout_ms;
  // The program path is quoted so that a space in the install directory does not split it.
  auto started = platform::start_process("\"" + kProgram + "\" " + arguments, options, platform::system_clock());
  if (!started) {
    ADD_FAILURE() << arguments << ": " << started.status().message();
    return {};
  }
  return *started;
}

TEST(Program, AnswersOverTcpAndEndsAfterOneConnectionWithOnce) {
  platform::fs::TempDirectory temp("pjlsim");
  const std::string ready = temp.path() + "/ready";
  // The program runs on another thread because run_program blocks until it exits, while this
  // thread must connect to it.
  auto finished = std::async(std::launch::async, [&] {
    // With port 0 the port in use is learned from the ready file; --once should make the program
    // exit after this one connection.
    return run_program("--profile \"" + kProfiles + "/mono-laser.profile\" --port 0 --once --ready-file \"" + ready +
                       "\" --log \"" + temp.path() + "/log\"");
  });
  const std::string ready_text = wait_for_ready_file(ready);
  const std::uint16_t port = port_of(ready_text, "mono-laser");
  ASSERT_NE(port, 0) << ready_text;
  EXPECT_EQ(exchange(port, "\x1B%-12345X@PJL INFO STATUS\r\n"),
            "@PJL INFO STATUS\r\nCODE=10001\r\nNOTIFICATIONGROUPID=0\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f");
  // Joins the program thread, which returns only after the exchange above has closed its
  // connection.
  const platform::ProcessOutcome result = finished.get();
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.exit_code, 0);
  auto log = platform::fs::read_file(temp.path() + "/log");
  ASSERT_TRUE(log);
  // The log records each received command as "NAME <- COMMAND".
  EXPECT_NE(log->find("mono-laser <- @PJL INFO STATUS"), std::string::npos) << *log;
}

TEST(Program, BadProfileOrArgumentsExitWithCode2) {
  platform::fs::TempDirectory temp("pjlsim");
  ASSERT_TRUE(platform::fs::write_file_atomic(temp.path() + "/bad.profile", "[device]\nlpt_status = high\n"));
  // Covers a profile that fails to parse, a missing profile file, --port without --profile,
  // --printer without :PORT, and an unknown flag; each must exit with 2.
  for (const std::string& arguments :
       {"--profile \"" + temp.path() + "/bad.profile\" --port 0", "--profile \"" + temp.path() + "/none.profile\"",
        std::string("--port 0"), std::string("--printer nofile"), std::string("--frobnicate")}) {
    const platform::ProcessOutcome result = run_program(arguments);
    EXPECT_TRUE(result.finished) << arguments;
    EXPECT_EQ(result.exit_code, 2) << arguments;
  }
  // --help on its own is not an error.
  EXPECT_EQ(run_program("--help").exit_code, 0);
}

TEST(Simulator, ServesSeveralPrintersAndStopsCleanlyWithAConnectionOpen) {
  platform::fs::TempDirectory temp("pjlsim");
  Options options;
  options.ready_file = temp.path() + "/ready";
  // Two printers share one profile, so the second needs an explicit name; an empty name takes the
  // profile's own name.
  options.printers = {{"", kProfiles + "/colour-laser.profile", 0}, {"second", kProfiles + "/colour-laser.profile", 0},
                      {"", kProfiles + "/other-maker.profile", 0}};
  std::atomic<bool> stop{false};
  const std::function<bool()> stop_requested = [&] { return stop.load(); };
  std::ostringstream errors;
  auto exit_code = std::async(std::launch::async, [&] {
    // run_simulator blocks until stop_requested returns true, so it runs on another thread.
    return run_simulator(options, platform::system_clock(), stop_requested, errors);
  });
  const std::string ready = wait_for_ready_file(options.ready_file);
  ASSERT_NE(port_of(ready, "colour-laser"), 0) << ready;
  ASSERT_NE(port_of(ready, "second"), 0) << ready;
  EXPECT_EQ(exchange(port_of(ready, "other-maker"), "@PJL INFO ID\n"), "@PJL INFO ID\r\n\"Quenric PageLine 610dn\"\r\n\f");
  EXPECT_NE(exchange(port_of(ready, "second"), "@PJL INFO VMMODELINFO\r\n").find("ENGINETYPE=\"LED\""), std::string::npos);

  // Leaves a connection open with nothing sent, so the stop must also end an idle connection.
  auto idle = platform::net::TcpStream::connect("127.0.0.1", port_of(ready, "colour-laser"), kReplyWaitMs);
  ASSERT_TRUE(idle);
  stop = true;
  EXPECT_EQ(exit_code.get(), 0);
  char byte;
  EXPECT_EQ(idle->read_some(&byte, 1, kReplyWaitMs), -1);  // the device closed it
}

TEST(Simulator, TwoPrintersWithOneNameAreRefused) {
  Options options;
  options.printers = {{"", kProfiles + "/ink.profile", 0}, {"", kProfiles + "/ink.profile", 0}};
  std::ostringstream errors;
  // The clash is refused before serving starts: exit code 2 and a message naming the duplicated
  // name.
  EXPECT_EQ(run_simulator(options, platform::system_clock(), [] { return false; }, errors), 2);
  EXPECT_NE(errors.str().find("two printers are named ink"), std::string::npos) << errors.str();
}

TEST(StopHandler, TurnsSigtermAndSigintIntoAStopRequest) {
  // raise runs the handler in this thread before it returns, so the request flag is already set
  // when it is checked.
  platform::install_stop_handler();
  for (int signal : {SIGTERM, SIGINT}) {
    platform::clear_stop_request();
    EXPECT_FALSE(platform::stop_requested());
    std::raise(signal);
    EXPECT_TRUE(platform::stop_requested());
  }
  // Cleared again so that later tests see no leftover request.
  platform::clear_stop_request();
}

TEST(Options, PrinterSpecsAndErrors) {
  std::string error;
  // --port applies to the --profile before it; --printer takes FILE:PORT with an optional NAME= in
  // front.
  auto options = parse_options({"--profile", "a.profile", "--port", "0", "--printer", "b=dir/b.profile:9101",
                                "--printer", "c.profile:0", "--host", "0.0.0.0", "--once"},
                               &error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(options->printers.size(), 3u);
  EXPECT_EQ(options->printers[0].profile_path, "a.profile");
  EXPECT_EQ(options->printers[0].port, 0);
  EXPECT_EQ(options->printers[1].name, "b");
  EXPECT_EQ(options->printers[1].profile_path, "dir/b.profile");
  EXPECT_EQ(options->printers[1].port, 9101);
  EXPECT_EQ(options->printers[2].name, "");
  EXPECT_EQ(options->host, "0.0.0.0");
  EXPECT_TRUE(options->once);
  // A --profile without --port gets kRawPrintPort.
  EXPECT_EQ(parse_options({"--profile", "a.profile"}, &error)->printers[0].port, kRawPrintPort);

  // Each error must match these exact strings; --port before any --profile is refused, and 70000
  // is out of range.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "no printer: give --profile FILE [--port N] or --printer FILE:PORT"},
           {{"--profile"}, "--profile needs a value"},
           {{"--port", "70000", "--profile", "a"}, "bad port: 70000"},
           {{"--port", "1"}, "--port goes with --profile"},
           {{"--printer", "a.profile"}, "--printer needs FILE:PORT, got \"a.profile\""},
           {{"--printer", "a.profile:x"}, "bad port in --printer a.profile:x"},
           {{"--verbose"}, "unknown argument: --verbose"}}) {
    error.clear();
    EXPECT_FALSE(parse_options(args, &error));
    EXPECT_EQ(error, message);
  }
}

}  // namespace
}  // namespace pjlsim
