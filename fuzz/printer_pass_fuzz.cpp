// A whole printer pass: a command script and the printer's replies both from the fuzzer. Whatever
// they hold, the data file keeps its shape (every line ends in CR LF, no other CR or LF, quotes
// paired). Seeds: the shipped scripts.
#include <fuzzer/FuzzedDataProvider.h>

#include "data_file_shape.h"
#include "fuzz_check.h"
#include "platform/fs.h"
#include "printer_pass.h"
#include "script_engine_fakes.h"

namespace {

platform::fs::TempDirectory& folder() {
  static platform::fs::TempDirectory dir("zentari-fuzz-pass");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The script first (the seeds are whole scripts, so most of a seed is script text), then the
  // replies: one list of pieces per command, in the order the commands are sent.
  const std::string script = input.ConsumeRandomLengthString(8192);
  orvek::RunState state;
  state.script_path = folder().path() + "/script.csv";
  state.data_file.data_path = folder().path() + "/result.csv";
  state.data_file.temp_path = folder().path() + "/result.tmp";
  state.other_makers_allowed = input.ConsumeBool();
  platform::fs::remove_file(state.data_file.temp_path);
  if (!platform::fs::write_file_atomic(state.script_path, script, platform::fs::Flush::Lazily)) return 0;

  orvek::test_support::FakePortAccess port;
  port.answer = [&](const std::string&) {
    std::vector<orvek::test_support::ReadStep> steps;
    const std::size_t pieces = input.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < pieces; ++i) steps.push_back({1, input.ConsumeRandomLengthString(10000)});
    return steps;
  };
  orvek::test_support::RecordingHooks hooks;
  platform::VirtualClock clock;
  orvek::DebugLog log(clock);
  orvek::EngineContext context{port, hooks, log, clock};
  orvek::PortRecord record;
  record.port_name = "USB001";
  record.printer_name = "Laser";
  record.device_id = input.ConsumeBool() ? "MFG:Velmora;CMD:PJL;MDL:Velmora CX-5300 Series;"
                                         : "MFG:Velmora;CMD:PJL;MDL:" + input.ConsumeRandomLengthString(64) + ";";
  record.model = "Velmora CX-5300 Series";
  record.port_flags = orvek::port_flag::kAvailable;
  orvek::run_printer_pass(record, state, context);

  const std::string bytes = platform::fs::read_file(state.data_file.temp_path).value_or("");
  if (const std::string fault = zentari_test::data_file_shape_fault(bytes); !fault.empty()) {
    std::fprintf(stderr, "fuzz: %s\n", fault.c_str());
    zentari_fuzz::require(false, "the data file keeps its shape");
  }
  return 0;
}
