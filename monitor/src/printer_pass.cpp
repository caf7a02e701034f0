/*
 * Runs one printer's pass through the script: it loads the script, skips printers that are not PJL
 * capable, opens the pass handle, sends the opening sequence, then walks the script lines in
 * order. execute() dispatches each known keyword and returns whether the walk goes on. Queries go
 * through PortAccess::exchange with a reader that parses the reply. Results go both to the data
 * file and to the plug-in hooks. Across lines the pass keeps last_result_, skipping_ and
 * use_old_page_count_; it also changes RunState fields that outlive the pass, such as the serial
 * number, illegal-data mode, page-count fix list and the other-makers switch.
 */
#include "printer_pass.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "discovery.h"
#include "model_filter.h"
#include "pjl_parsers.h"
#include "pjl_readers.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "script.h"

namespace orvek {

namespace {

using platform::text::contains_ignoring_case;
using platform::text::equal_ignoring_case;

// EndPass stops the walk at once, and the closing opening sequence after the last line is then not
// sent.
enum class Flow { Continue, EndPass };

// The fields of a query line.
struct QueryLine {
  std::string parameter;
  std::string reply_key;  // as written
  std::string label;
  std::string value_form;
  std::string model_filter;
  std::string suffix;
};

// value_form is cut to kValueFormWidth. Example of the fallback: a line with reply key MODEL and
// no label is reported under the label MODEL.
QueryLine query_fields(const std::string& line) {
  QueryLine q;
  q.parameter = script_field(line, field::kParameter);
  q.reply_key = script_field(line, field::kReplyKey);
  q.label = script_field(line, field::kLabel);
  q.value_form = script_field(line, field::kValueForm, kValueFormWidth);
  q.model_filter = script_field(line, field::kModelFilter);
  q.suffix = script_field(line, field::kSuffix);
  // A label that is empty (or starts below a blank) takes the reply key as written.
  if (q.label.empty() || static_cast<unsigned char>(q.label[0]) < 0x20) q.label = q.reply_key;
  return q;
}

// Lives for one pass only. record_, state_ and context_ are owned by the caller, and data_ writes
// into state_.data_file.
class PrinterPass {
 public:
  PrinterPass(PortRecord& record, RunState& state, const EngineContext& context)
      : record_(record), state_(state), context_(context), data_(state.data_file, context.hooks) {}

  void run();

 private:
  Flow execute(const KeywordInfo& info, const std::string& line);
  bool send_opening_sequence();
  bool applies(const std::string& filter) const { return model_filter_matches(filter, record_.device_id); }
  void write_reported(const KeywordInfo& info, const std::string& line, const std::string& label,
                      const std::string& value, const char* value_form);

  Flow value_query(const KeywordInfo& info, const std::string& line);
  Flow list_query(const KeywordInfo& info, const std::string& line);
  Flow info_raw_query(const KeywordInfo& info, const std::string& line);
  Flow vendor_query(const KeywordInfo& info, const std::string& line);
  void ready_delay(const std::string& line, const KeywordInfo& info, std::string_view job);
  // Calls `ask` up to kQueryAttempts times, until it returns true (the last answer will do).
  template <typename Ask>
  void ask_with_retries(Ask ask);
  RawReply collect(const std::string& command, const std::string& wait_key);

  PortRecord& record_;
  RunState& state_;
  const EngineContext& context_;
  DataFile data_;
  // 1 or 0 from the opening sequence, or the last exchange's reader result. TIMEOUT ends the pass
  // when it is 0.
  std::int32_t last_result_ = 0;
  // While set, every line except SKIP is passed over, so only a later SKIP line can turn it off.
  bool skipping_ = false;
  // Once set, it stays set for the rest of the pass. List results then stay as the printer sent
  // them instead of being summarised, and page-count lines are not written.
  bool use_old_page_count_ = false;
};

void PrinterPass::run() {
  const Script script = Script::load(state_.script_path);
  // Nothing is logged or opened for a missing script or a printer that does not qualify.
  if (script.missing() || !pjl_capable(record_)) return;
  context_.log.pass_header(record_.printer_name, record_.port_name, record_.device_id);
  context_.hooks.open_printer_config(record_.model, record_);
  context_.port.open_pass_handle(record_);
  // If the opening sequence fails, no script line runs, but the handle and config are still closed
  // below.
  last_result_ = send_opening_sequence() ? 1 : 0;
  if (last_result_ != 0) {
    bool ended = false;
    // Lines are numbered from 0 until the script has no more; lines without a known keyword never
    // reach the hooks.
    for (int number = 0;; ++number) {
      const std::optional<std::string> line = script.line(number);
      if (!line) break;
      const KeywordInfo* info = find_keyword(script_field(*line, field::kKeyword));
      if (info == nullptr) continue;
      // The hook sees every known line, including those passed over while skipping, because it is
      // called before the skip check.
      context_.hooks.write_command_line(number, *line);
      if (skipping_ && info->command != Command::Skip) continue;
      if (execute(*info, *line) == Flow::EndPass) {
        ended = true;
        break;
      }
    }
    // Sent once more after the last line: it also closes the conversation.
    if (!ended) send_opening_sequence();
  }
  // close_pass_handle also resets the handle to 0, so a later pass on the same record opens a
  // fresh one.
  if (record_.has_handle()) context_.port.close_pass_handle(record_);
  context_.hooks.close_printer_config();
}

// The second job is sent only if the first was written in full and its job ended.
bool PrinterPass::send_opening_sequence() {
  if (record_.printer_name.empty() || record_.port_name.empty()) return false;
  return context_.port.send_all(record_, std::string(kOpeningJob1)) &&
         context_.port.send_all(record_, std::string(kOpeningJob2));
}

void PrinterPass::write_reported(const KeywordInfo& info, const std::string& line, const std::string& label,
                                 const std::string& value, const char* value_form) {
  data_.write_item(label, value, value_form);
  context_.hooks.write_result_pr(info.code, std::string(info.keyword), script_field(line, field::kParameter),
                                 script_field(line, field::kReplyKey), value, label, value_form);
}

Flow PrinterPass::execute(const KeywordInfo& info, const std::string& line) {
  switch (info.command) {
    case Command::Uel:
      // UEL repeats the opening sequence; if it fails, the pass ends.
      last_result_ = send_opening_sequence() ? 1 : 0;
      return last_result_ != 0 ? Flow::Continue : Flow::EndPass;
    case Command::Timeout:
      // This looks at whatever set last_result_ last: the opening sequence or the previous query's
      // exchange.
      return last_result_ == 0 ? Flow::EndPass : Flow::Continue;
    case Command::End:
      // END writes two empty lines before the pass stops, and the closing sequence is not sent.
      data_.write_line({});
      data_.write_line({});
      return Flow::EndPass;
    case Command::Skip:
      // A parameter starting with 1 turns skipping on; anything else, empty included, turns it
      // off.
      skipping_ = script_field(line, field::kParameter).starts_with('1');
      return Flow::Continue;
    case Command::Rem: {
      const std::string text = parameter_field(line, info);
      data_.write_item(text, {}, kQuotedForm);
      context_.hooks.write_result_pr(info.code, std::string(info.keyword), text,
                                     script_field(line, field::kReplyKey), {}, text, kQuotedForm);
      return Flow::Continue;
    }
    case Command::IllegalData: {
      const std::string mode = script_field(line, field::kParameter);
      // Example: "5" gives mode 5, while "12", "" or "x" give 3.
      state_.data_file.illegal_data_mode = (mode.size() == 1 && mode[0] >= '0' && mode[0] <= '9') ? mode[0] - '0' : 3;
      return Flow::Continue;
    }
    case Command::SerialNum:
      // Post-increment: this printer gets the current number, and since it lives in RunState the
      // next pass gets the next one.
      write_reported(info, line, script_field(line, field::kLabel), std::to_string(state_.serial_number++),
                     kPlainForm);
      return Flow::Continue;
    case Command::PrinterName:
      write_reported(info, line, script_field(line, field::kLabel), model_word(record_), kQuotedForm);
      return Flow::Continue;
    case Command::PortName:
      write_reported(info, line, script_field(line, field::kLabel), record_.port_name, kQuotedForm);
      return Flow::Continue;
    case Command::Ieee1284Id:
      write_reported(info, line, script_field(line, field::kLabel), record_.device_id, kQuotedForm);
      // The device ID is reported first; only then does a printer of another maker end the pass.
      if (!state_.other_makers_allowed && !contains_ignoring_case(record_.device_id, kOwnMakerName)) {
        return Flow::EndPass;
      }
      return Flow::Continue;
    case Command::ReadyDelay:
      ready_delay(line, info, kReadyJob);
      return Flow::Continue;
    case Command::ReadyDelay2:
      ready_delay(line, info, kPclWakeUpJob);
      return Flow::Continue;
    case Command::FixPageCount: {
      std::string models = parameter_field(line, info);
      // The list is kept in RunState, so it also applies to the passes that follow.
      if (models.size() > kMaxFixPageCountChars) models.resize(kMaxFixPageCountChars);
      state_.fix_page_count_models = models;
      return Flow::Continue;
    }
    case Command::UseOldPageCount:
      use_old_page_count_ = true;
      return Flow::Continue;
    case Command::SupportOtherVendor:
      // A parameter that starts with no number reads as 0, which turns other makers off.
      state_.other_makers_allowed = leading_number(parameter_field(line, info), 0) > 0;
      return Flow::Continue;
    case Command::Pjl:
    case Command::PjlDinquire:
    case Command::PjlInquire:
    case Command::PjlInfo:
      return value_query(info, line);
    case Command::PjlInfoMl:
    case Command::PjlInfoPageCount:
      return list_query(info, line);
    case Command::PjlInfoRaw:
    case Command::PjlInfoRawDivide:
      return info_raw_query(info, line);
    case Command::VmMaintenance:
    case Command::VmMeterRead:
    case Command::VmModelInfo:
      return vendor_query(info, line);
    default:
      // COMMENT, ADMINION, ADMINIOFF, and the run-level keywords: nothing in this pass.
      return Flow::Continue;
  }
}

// Example: a parameter "abc" or one outside the minimum and maximum falls back to
// kDefaultReadySeconds. The port is released before sleeping, so it is not held through the wait.
void PrinterPass::ready_delay(const std::string& line, const KeywordInfo& info, std::string_view job) {
  long seconds = leading_number(parameter_field(line, info), kDefaultReadySeconds);
  if (seconds < kMinReadySeconds || seconds > kMaxReadySeconds) seconds = kDefaultReadySeconds;
  std::uint32_t written = 0;
  context_.port.send(record_, job.data(), job.size(), &written);  // the result is not looked at
  context_.port.release_port(record_);
  context_.clock.sleep_ms(static_cast<std::int64_t>(seconds) * 1000);
}

template <typename Ask>
void PrinterPass::ask_with_retries(Ask ask) {
  for (int attempt = 0; attempt < kQueryAttempts; ++attempt) {
    if (ask()) return;
  }
}

Flow PrinterPass::value_query(const KeywordInfo& info, const std::string& line) {
  const QueryLine q = query_fields(line);
  // A line whose model filter does not match this device is passed over and does not end the pass.
  if (!applies(q.model_filter)) return Flow::Continue;
  // The PJL keyword reads a keyed value; DINQUIRE, INQUIRE and INFO read an inquiry value.
  const std::string key = decode_reply_key(q.reply_key);
  std::string command;
  switch (info.command) {
    case Command::Pjl: command = "@PJL "; break;
    case Command::PjlDinquire: command = "@PJL DINQUIRE "; break;
    case Command::PjlInquire: command = "@PJL INQUIRE "; break;
    default: command = "@PJL INFO "; break;
  }
  command += q.parameter;
  ReaderResult answer;
  ask_with_retries([&] {
    // Each attempt starts from an empty answer, so a failed attempt's partial value cannot be
    // reported as the final answer.
    answer = ReaderResult{};
    last_result_ = context_.port.exchange(record_, command, [&](ReplySource& source) {
      answer = info.command == Command::Pjl ? read_keyed_value(source, key) : read_inquiry_value(source, key);
      return answer.result;
    });
    return last_result_ != 0 && answer.has_value;
  });
  const bool ok = last_result_ != 0 && answer.has_value;
  const std::string value = ok ? answer.value : state_.null_mark;
  // A successful PJL INFO answer that is empty is not written; every failure, and every answer to
  // the other keywords, is written.
  if (!ok || info.command != Command::PjlInfo || !value.empty()) {
    data_.write_item(q.label, value, q.value_form, q.suffix);
    context_.hooks.write_result_pr(info.code, std::string(info.keyword), q.parameter, key, value, q.label,
                                   q.value_form);
  }
  return ok ? Flow::Continue : Flow::EndPass;
}

Flow PrinterPass::list_query(const KeywordInfo& info, const std::string& line) {
  const QueryLine q = query_fields(line);
  if (!applies(q.model_filter)) return Flow::Continue;
  const std::string command = "@PJL INFO " + q.parameter;
  // A reply key of "*" reads every value of the reply; any other key reads the listed keys.
  const bool all_values = q.reply_key == "*";
  ReaderResult answer;
  ask_with_retries([&] {
    answer = ReaderResult{};
    last_result_ = context_.port.exchange(record_, command, [&](ReplySource& source) {
      answer = all_values ? read_all_values(source, command) : read_key_list(source, q.reply_key);
      return answer.result;
    });
    return last_result_ != 0 && answer.has_value;
  });
  const bool page_counts = info.command == Command::PjlInfoPageCount;
  // A failed list query writes the null mark and ends the pass.
  if (last_result_ == 0 || !answer.has_value) {
    data_.write_list_item(q.label, state_.null_mark, q.value_form, q.suffix);
    context_.hooks.write_result_pr(info.code, std::string(info.keyword), q.parameter, q.reply_key,
                                   state_.null_mark, q.label, q.value_form);
    return Flow::EndPass;
  }

  std::string value = answer.value;
  const bool pages = equal_ignoring_case(q.parameter, "PAGES");
  // Regrouping needs all three: a reply without "A4/LETTER", a page-count fix list, and that list
  // matching this device. If regrouping gives nothing, the value stays as read.
  if (pages && value.find("A4/LETTER") == std::string::npos && !state_.fix_page_count_models.empty() &&
      applies(state_.fix_page_count_models)) {
    if (std::optional<std::string> regrouped = regroup_page_counts(value)) value = *regrouped;
  }
  if (pages && value.find("LEGAL/FOLIO") != std::string::npos) value = widen_legal_folio(value);

  // PJL INFO PAGECOUNT writes only data lines and reports nothing to the hooks; under the old page
  // count it writes nothing at all.
  if (page_counts) {
    if (!use_old_page_count_) {
      for (const std::string& page_line : page_count_lines(find_size_counts(value))) data_.write_line(page_line);
    }
    return Flow::Continue;
  }
  if (!use_old_page_count_) value = page_count_summary(find_size_counts(value));
  data_.write_list_item(q.label, value, q.value_form, q.suffix);
  context_.hooks.write_result_pr(info.code, std::string(info.keyword), q.parameter, q.reply_key, value, q.label,
                                 q.value_form);
  return Flow::Continue;
}

// Retries until the exchange gives a non-zero result and some text, and returns the last reply
// even when every attempt failed.
RawReply PrinterPass::collect(const std::string& command, const std::string& wait_key) {
  RawReply reply;
  ask_with_retries([&] {
    reply = RawReply{};
    last_result_ = context_.port.exchange(record_, command, [&](ReplySource& source) {
      reply = collect_raw_reply(source, wait_key);
      return reply.result;
    });
    return last_result_ != 0 && !reply.text.empty();
  });
  return reply;
}

Flow PrinterPass::info_raw_query(const KeywordInfo& info, const std::string& line) {
  const QueryLine q = query_fields(line);
  if (!applies(q.model_filter)) return Flow::Continue;
  const RawReply reply = collect("@PJL INFO " + q.parameter, q.parameter);
  const bool divided = info.command == Command::PjlInfoRawDivide;
  // The divided form writes its lines even when the exchange failed; the plain form writes only
  // after a non-zero result.
  if (q.parameter == "MULTISTATUS") {
    if (divided) {
      for (const std::string& status : multistatus_divided_lines(reply.text)) data_.write_line(status);
    } else if (last_result_ != 0) {
      data_.write_item(q.label, multistatus_list(reply.text), kPlainForm);
    }
  } else if (q.parameter == "MULTISTATUS_DIVIDE" && !divided) {
    for (const std::string& status : multistatus_status_lines(reply.text)) data_.write_line(status);
  } else if (q.parameter == "ERRORHISTORYUSER") {
    const auto items = error_history_items(reply.text, divided ? HistoryForm::Divided : HistoryForm::Plain);
    // When no items can be taken from the reply, the divided keyword ends the pass, and the plain
    // one goes on.
    if (!items) return divided ? Flow::EndPass : Flow::Continue;
    for (const NamedValue& item : *items) data_.write_item(item.name, item.value, kPlainForm);
  } else if (!divided) {
    // Any other parameter is appended as raw text under the plain keyword only; the divided
    // keyword writes nothing for it.
    data_.append_raw(reply.text);
  }
  return Flow::Continue;
}

Flow PrinterPass::vendor_query(const KeywordInfo& info, const std::string& line) {
  // The parameter field is not part of the command here; it is the key that collect_raw_reply
  // waits for.
  const std::string wait_key = script_field(line, field::kParameter);
  switch (info.command) {
    case Command::VmMaintenance: {
      // The filter is looked at but does not decide: this query runs for every printer.
      (void)applies(script_field(line, field::kModelFilter));
      const RawReply reply = collect("@PJL SET NOTIFYVMMAINTENANCE=ON", wait_key);
      data_.write_line(maintenance_line(reply.text));
      return Flow::Continue;
    }
    case Command::VmMeterRead: {
      const RawReply reply = collect(ZENTARI_PJL_UEL "@PJL INFO VMMETERREAD\r", wait_key);
      // Once a meter block has been written, the pass ends.
      if (std::optional<std::string> block = meter_block(reply.text)) {
        data_.write_block(*block);
        return Flow::EndPass;
      }
      return Flow::Continue;
    }
    default: {
      const RawReply reply = collect(ZENTARI_PJL_UEL "@PJL INFO VMMODELINFO\r", wait_key);
      if (std::optional<std::string> engine = engine_type_line(reply.text)) data_.write_line(*engine);
      return Flow::Continue;
    }
  }
}

}  // namespace

// errno is cleared first because strtol sets it only on error. Examples: "12abc" gives 12, and "
// 7" gives 7, while "abc", "" or a number out of range for long give the fallback.
long leading_number(const std::string& text, long fallback) {
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE) return fallback;
  return number;
}

// The pass object is a temporary, so its flags start fresh for every printer.
void run_printer_pass(PortRecord& record, RunState& state, const EngineContext& context) {
  PrinterPass(record, state, context).run();
}

}  // namespace orvek
