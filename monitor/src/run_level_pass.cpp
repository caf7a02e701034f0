/*
 * Runs the script's run-level commands once for the whole run. It walks every script line in order
 * and skips lines that do not start with '*'. Each known "*" line is reported to the plug-in's
 * command-line hook, but only the lines whose table entry names the run-level pass are executed.
 * Results go through one DataFile built on the run state's data file settings, so a "*RESULT" line
 * moves every item written after it. An unknown "*" keyword stops the pass at that line.
 */
#include "run_level_pass.h"

#include <optional>

#include "data_file.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/limits.h"
#include "printer_pass.h"
#include "script.h"

namespace orvek {

namespace {

class RunLevelPass {
 public:
  RunLevelPass(RunState& state, const EngineContext& context, const RunLevelServices& services)
      : state_(state), context_(context), services_(services), data_(state.data_file, context.hooks) {}

  void run();

 private:
  void execute(const KeywordInfo& info, const std::string& line);
  // Writes a quoted item and reports it with the line's label and value form.
  void write_reported(const KeywordInfo& info, const std::string& line, const std::string& name,
                      const std::string& value);

  RunState& state_;
  const EngineContext& context_;
  const RunLevelServices& services_;
  // Writes through state_.data_file, so the paths that Command::Result changes apply to this
  // writer's later lines.
  DataFile data_;
};

void RunLevelPass::run() {
  const Script script = Script::load(state_.script_path);
  // Cleared before the walk, so only a "*POSTPROCLIST" line of this script can set the path that
  // is left after the pass.
  state_.postproc_list_path.clear();
  // The number counts every script line, including lines that are skipped, so the hook receives
  // each line's position in the whole script.
  for (int number = 0;; ++number) {
    const std::optional<std::string> line = script.line(number);
    if (!line) break;
    if (!line->starts_with('*')) continue;
    const KeywordInfo* info = find_keyword(script_field(*line, field::kKeyword));
    // Lines after it are neither reported nor executed, including later run-level lines.
    if (info == nullptr) return;  // an unknown "*" line ends the pass
    // This happens before the pass check, so printer-pass "*" lines such as "*READYDELAY" are
    // reported here too, though they are not executed.
    context_.hooks.write_command_line(number, *line);
    if (info->pass == Pass::RunLevel) execute(*info, *line);
  }
}

void RunLevelPass::write_reported(const KeywordInfo& info, const std::string& line, const std::string& name,
                                  const std::string& value) {
  // Every run-level item is written in quoted form; the label and value-form fields of the line
  // only shape what the plug-in receives.
  data_.write_item(name, value, kQuotedForm);
  context_.hooks.write_result_pc(info.code, std::string(info.keyword), value, script_field(line, field::kLabel),
                                 script_field(line, field::kValueForm, kValueFormWidth));
}

void RunLevelPass::execute(const KeywordInfo& info, const std::string& line) {
  const std::string label = script_field(line, field::kLabel);
  switch (info.command) {
    case Command::DebugLog:
      context_.log.start(script_field(line, field::kParameter));
      break;
    case Command::Ip:
      write_reported(info, line, label, kNotSupported);
      break;
    case Command::PcName: {
      std::string name;
      // computer_name is passed ahead of the output string as the value to use when the settings
      // file names no PC.
      platform::ini::read_string(kClientSettingsPath, "CLIENTINFO", "PC", state_.computer_name, name,
                                 platform::kMaxPathChars + 1);
      write_reported(info, line, label, name);
      break;
    }
    case Command::NumOfPrinter: {
      // check_port also refreshes each record's flags, device ID and model, so counting updates
      // every record as a side effect.
      int usable = 0;
      for (PortRecord& record : services_.ports) {
        if (services_.check_port(record)) ++usable;
      }
      write_reported(info, line, label, std::to_string(usable));
      break;
    }
    case Command::Version:
      write_reported(info, line, label, script_field(line, field::kParameter));
      break;
    case Command::RunRem:
      // Field 1 is read at the free-text width, because the "*REM" entry is marked free text.
      write_reported(info, line, parameter_field(line, info), {});
      break;
    case Command::Result: {
      const std::string name = parameter_field(line, info);
      // A "*RESULT" with an empty parameter leaves the data file where it was.
      if (name.empty()) break;
      // For example, folder "C:\mon" and name "out.csv" give "C:\mon\out.csv" and the temporary
      // path "C:\mon\out.csv_tmp". The reset then starts the new file over.
      state_.data_file.data_path = state_.monitor_folder + "\\" + name;
      state_.data_file.temp_path = state_.data_file.data_path + "_tmp";
      data_.reset();
      break;
    }
    case Command::PortEnum: {
      // The index counts every port, usable or not, so each entry's number is the port's position
      // in the list.
      int index = 0;
      for (PortRecord& record : services_.ports) {
        const bool usable = services_.check_port(record);
        write_reported(info, line, port_line_name(index++, record, usable), {});
      }
      break;
    }
    case Command::Time: {
      const platform::LocalTime now = context_.clock.local_now();
      // The fields are not zero-padded, so 9:05:03 is written as "9:5:3". The item name is always
      // "DATE", whatever the label field says.
      const std::string stamp = std::to_string(now.year) + "/" + std::to_string(now.month) + "/" +
                                std::to_string(now.day) + " " + std::to_string(now.hour) + ":" +
                                std::to_string(now.minute) + ":" + std::to_string(now.second);
      write_reported(info, line, "DATE", stamp);
      break;
    }
    case Command::NullMark: {
      std::string mark = script_field(line, field::kParameter);
      // A longer mark is cut: ten dashes keep nine.
      if (mark.size() > kMaxNullMarkChars) mark.resize(kMaxNullMarkChars);
      state_.null_mark = mark;
      break;
    }
    case Command::PreprocList: {
      const std::string list = script_field(line, field::kParameter);
      // Runs at once, during the pass, and only when a list is named and a runner is provided.
      // "*POSTPROCLIST" only records its path.
      if (!list.empty() && services_.run_follow_up_list) services_.run_follow_up_list(list, kPreprocSection);
      break;
    }
    case Command::PostprocList:
      // An empty parameter clears the path again.
      state_.postproc_list_path = script_field(line, field::kParameter);
      break;
    default:
      break;
  }
}

}  // namespace

void run_level_pass(RunState& state, const EngineContext& context, const RunLevelServices& services) {
  RunLevelPass(state, context, services).run();
}

}  // namespace orvek
