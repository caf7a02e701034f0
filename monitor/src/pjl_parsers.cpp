#include "pjl_parsers.h"

#include <algorithm>

#include "platform/text.h"

namespace orvek {

namespace {

constexpr char kFormFeed = '\f';

using platform::text::equal_ignoring_case;

void cut(std::string& text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
}

std::string cut_copy(std::string_view text, std::size_t limit) {
  return std::string(text.substr(0, std::min(text.size(), limit)));
}

// ---- regrouping ----

struct SizeGroup {
  const char* written_as;
  std::array<std::string_view, 5> members;
};

constexpr std::array<SizeGroup, 4> kSizeGroups{{
    {"A4/LETTER=", {"A4", "LETTER"}},
    {"LEGAL/A4LONG/FOLIO=", {"LEGAL", "A4LONG", "FOLIO"}},
    {"B5/EXECUTIVE=", {"EXECUTIVE", "ISOB5", "JISB5"}},
    {"ENVELOPE=", {"DL", "DLL", "MONARC", "COM-10", "C5"}},
}};

// The group a paper-size name belongs to, or -1 for a name that is not a known size.
int size_group(std::string_view name) {
  for (std::size_t g = 0; g < kSizeGroups.size(); ++g) {
    for (const std::string_view member : kSizeGroups[g].members) {
      if (!member.empty() && equal_ignoring_case(member, name)) return static_cast<int>(g);
    }
  }
  return -1;
}

// ---- size counts ----

struct SizeCountKey {
  const char* key;
  const char* fallback_key;
  const char* summary_name;
  const char* line_name;
};

constexpr std::array<SizeCountKey, kSizeCountCount> kSizeCountKeys{{
    {"A4/LETTER=", nullptr, "A4/Letter", "PRINT_PAGE_COUNT_A4_LETTER"},
    {"LEGAL/FOLIO=", "LEGAL/A4LONG/FOLIO=", "Legal/Folio", "PRINT_PAGE_COUNT_LEGAL_FOLIO"},
    {"B5/EXECUTIVE=", nullptr, "B5/Exe", "PRINT_PAGE_COUNT_B5_EXE"},
    {"ENVELOPE=", nullptr, "Envelopes", "PRINT_PAGE_COUNT_ENVELOPES"},
    {"A5=", nullptr, "A5/A5 L", "PRINT_PAGE_COUNT_A5_A5L"},
    {"OTHER=", nullptr, "Others", "PRINT_PAGE_COUNT_OTHERS"},
}};

std::optional<std::string> count_after(std::string_view value, std::string_view key) {
  const std::size_t pos = value.find(key);
  if (pos == std::string_view::npos) return std::nullopt;
  std::string_view count = value.substr(pos + key.size());
  count = count.substr(0, count.find(','));
  return cut_copy(count, kMaxSizeCountChars);
}

// ---- status lines ----

struct ReplyLine {
  std::string_view text;  // without CR LF
  std::size_t cr_pos;     // position of its CR in the reply
};

// The lines of a reply that end with CR LF, up to the first form feed or the reply's end.
std::vector<ReplyLine> crlf_lines(std::string_view reply) {
  std::vector<ReplyLine> lines;
  const std::size_t form_feed = reply.find(kFormFeed);
  const std::string_view walked = reply.substr(0, form_feed);
  std::size_t pos = 0;
  while (pos < walked.size()) {
    const std::size_t lf = walked.find('\n', pos);
    if (lf == std::string_view::npos) break;
    if (lf > pos && walked[lf - 1] == '\r') lines.push_back({walked.substr(pos, lf - 1 - pos), lf - 1});
    pos = lf + 1;
  }
  return lines;
}

// A status line begins with "CODE=": one that only holds it ("XCODE=1", DISPLAY="CODE=5") is not one.
bool is_status_line(std::string_view line) {
  return line.size() <= kMaxStatusLineChars && line.starts_with("CODE=");
}

// The status code: the line from its sixth character on (after "CODE=").
std::string_view status_code(std::string_view line) { return line.substr(std::min<std::size_t>(5, line.size())); }

std::vector<std::string_view> status_codes(std::string_view reply) {
  std::vector<std::string_view> codes;
  if (!reply.empty() && reply.front() == kFormFeed) return codes;
  for (const ReplyLine& line : crlf_lines(reply)) {
    if (is_status_line(line.text)) codes.push_back(status_code(line.text));
  }
  return codes;
}

// ---- error history ----

std::string_view up_to_line_break(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

struct Token {
  std::size_t start;
  std::size_t length;
};

// The text cut at TABs; runs of TABs separate like one, so there are no empty tokens.
std::vector<Token> tab_tokens(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == '\t') ++pos;
    if (pos >= text.size()) break;
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\t') ++end;
    tokens.push_back({pos, end - pos});
    pos = end;
  }
  return tokens;
}

// ---- meter block ----

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// True when the line begins a meter entry (NAME=...) or is the reply's end (FF, or nothing).
bool begins_entry(std::string_view line) {
  if (line.empty() || line.front() == kFormFeed) return true;
  std::size_t name = 0;
  while (name < line.size() && is_name_char(line[name])) ++name;
  return name > 0 && name < line.size() && line[name] == '=';
}

// The entries of a meter reply, each with the line breaks inside it. A line break inside an
// entry (its quote still open, or the next line not beginning an entry of its own) does not end
// it, so that text after such a break cannot stand as a line of its own.
std::vector<std::string_view> meter_entries(std::string_view text) {
  std::vector<std::string_view> entries;
  std::size_t start = 0;
  std::size_t quotes = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') ++quotes;
    if (c != '\r' && c != '\n') {
      ++pos;
      continue;
    }
    std::size_t next = pos + 1;
    if (c == '\r' && next < text.size() && text[next] == '\n') ++next;
    const std::size_t line_end = text.find_first_of("\r\n", next);
    const std::string_view following = text.substr(next, line_end == std::string_view::npos ? std::string_view::npos
                                                                                           : line_end - next);
    if (quotes % 2 == 0 && begins_entry(following)) {
      entries.push_back(text.substr(start, pos - start));
      start = next;
      quotes = 0;
    }
    pos = next;
  }
  entries.push_back(text.substr(start));
  return entries;
}

}  // namespace

std::optional<std::string> regroup_page_counts(std::string_view value) {
  std::string result;
  std::array<bool, kSizeGroups.size()> written{};
  std::size_t groups_written = 0;
  std::size_t pos = 0;
  while (pos < value.size()) {
    std::size_t end = value.find(',', pos);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view entry = value.substr(pos, end - pos);
    const std::size_t equals = entry.find('=');
    const std::string_view name = entry.substr(0, equals);
    const std::string_view count = equals == std::string_view::npos ? std::string_view{} : entry.substr(equals + 1);
    if (name.size() > kMaxRegroupTokenChars || count.size() > kMaxRegroupTokenChars) return std::nullopt;
    const int group = size_group(name);
    if (groups_written == kSizeGroups.size() && group < 0) {
      result.append(value.substr(pos));
      cut(result, kMaxParsedListChars);
      return result;
    }
    if (group >= 0 && !written[static_cast<std::size_t>(group)]) {
      written[static_cast<std::size_t>(group)] = true;
      ++groups_written;
      result.append(kSizeGroups[static_cast<std::size_t>(group)].written_as);
      result.append(count);
      result.push_back(',');
    }
    pos = end + 1;
  }
  return std::nullopt;
}

std::string widen_legal_folio(std::string_view value) {
  constexpr std::string_view from = "LEGAL/FOLIO";
  constexpr std::string_view to = "LEGAL/A4LONG/FOLIO";
  std::string result;
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = value.find(from, pos);
    if (found == std::string_view::npos) break;
    result.append(value.substr(pos, found - pos));
    result.append(to);
    pos = found + from.size();
  }
  result.append(value.substr(pos));
  cut(result, kMaxParsedListChars);
  return result;
}

SizeCounts find_size_counts(std::string_view value) {
  SizeCounts counts;
  for (std::size_t i = 0; i < kSizeCountKeys.size(); ++i) {
    counts[i] = count_after(value, kSizeCountKeys[i].key);
    if (!counts[i] && kSizeCountKeys[i].fallback_key) counts[i] = count_after(value, kSizeCountKeys[i].fallback_key);
  }
  return counts;
}

std::string page_count_summary(const SizeCounts& counts) {
  std::string summary;
  for (std::size_t i = 0; i < kSizeCountKeys.size(); ++i) {
    if (i > 0) summary.push_back(',');
    summary.append(kSizeCountKeys[i].summary_name);
    summary.push_back('=');
    summary.append(counts[i] ? *counts[i] : "0");
  }
  return summary;
}

std::vector<std::string> page_count_lines(const SizeCounts& counts) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < kSizeCountKeys.size(); ++i) {
    if (counts[i]) lines.push_back(std::string(kSizeCountKeys[i].line_name) + ",\"" + *counts[i] + "\",");
  }
  return lines;
}

std::string multistatus_list(std::string_view reply) {
  std::string list;
  int number = 0;
  for (const std::string_view code : status_codes(reply)) {
    ++number;
    list.append(number == 1 ? "\"Status" : ",\"Status");
    list.append(std::to_string(number));
    list.push_back('=');
    list.append(code);
    list.push_back('"');
    if (list.size() >= kMaxParsedListChars) break;
  }
  cut(list, kMaxParsedListChars);
  return list;
}

std::vector<std::string> multistatus_status_lines(std::string_view reply) {
  std::vector<std::string> lines;
  int number = 0;
  for (const std::string_view code : status_codes(reply)) {
    lines.push_back("STATUS" + std::to_string(++number) + ",\"" + std::string(code) + "\"");
  }
  return lines;
}

std::vector<std::string> multistatus_divided_lines(std::string_view reply) {
  std::vector<std::string> lines;
  const std::string_view walked = reply.substr(0, reply.find_first_of(std::string_view("\0\f", 2)));
  int number = 0;
  for (const ReplyLine& line : crlf_lines(walked)) {
    // Only lines with at least six characters of the reply from their CR on are looked at.
    if (reply.size() - line.cr_pos < 6) continue;
    if (!is_status_line(line.text)) continue;
    lines.push_back("STATUS" + std::to_string(++number) + ",\"" + std::string(line.text) + "\",");
  }
  return lines;
}

std::optional<std::vector<NamedValue>> error_history_items(std::string_view reply, HistoryForm form) {
  const std::size_t first = reply.find("\t1\t");
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view rest = reply.substr(first + 1);
  const std::vector<Token> tokens = tab_tokens(rest);
  const bool divided = form == HistoryForm::Divided;
  const std::size_t number_limit = divided ? 127 : 31;
  const std::size_t first_limit = divided ? 127 : 63;
  const std::size_t second_limit = divided ? 127 : 31;
  std::vector<NamedValue> items;
  for (std::size_t i = 0; i + 2 < tokens.size(); i += 3) {
    const std::string_view number = rest.substr(tokens[i].start, tokens[i].length);
    const std::string_view value1 = rest.substr(tokens[i + 1].start, tokens[i + 1].length);
    std::string_view value2 = rest.substr(tokens[i + 2].start, tokens[i + 2].length);
    if (number.front() == '\r' || value1.front() == '\r' || value2.front() == '\r') break;
    // A one-character number followed by two TABs (an empty first value) ends the divided form.
    if (divided && number.size() == 1 && tokens[i].start + 2 < rest.size() && rest[tokens[i].start + 2] == '\t') {
      break;
    }
    // An entry is one line: each of its values ends at a line break, so nothing after one (a
    // forged line of the printer's) becomes part of a value.
    const std::string n = cut_copy(up_to_line_break(number), number_limit);
    const std::string v1 = cut_copy(up_to_line_break(value1), first_limit);
    const std::string v2 = cut_copy(up_to_line_break(value2), second_limit);
    if (divided) {
      items.push_back({"ERROR_HISTORY" + n + "_PAGECOUNT", "\"" + v2 + "\","});
      items.push_back({"ERROR_HISTORY" + n, "\"" + v1 + "\","});
    } else {
      items.push_back({"Error History1" + n + "(pageCount)", "\"" + v2 + "\""});
      items.push_back({"Error History" + n, "\"" + v1 + "\""});
    }
  }
  return items;
}

std::string maintenance_line(std::string_view reply) {
  std::string copied;
  std::size_t pos = 0;
  while (true) {
    const std::size_t data = reply.find("DATA", pos);
    if (data == std::string_view::npos) break;
    std::size_t p = std::min(data + 5, reply.size());
    int quotes = 0;
    for (; p < reply.size() && quotes < 2; ++p) {
      const char c = reply[p];
      if (c == '"') {
        ++quotes;
      } else if (c != ',' && c != '\r' && c != '\n') {
        copied.push_back(c);  // line ends stay out, so the item stays one line
      }
    }
    pos = p;
    if (pos >= reply.size() || reply.size() - pos < 5) break;
  }
  std::string line = "VMMAINTENANCEINFO,\"" + copied + "FF\",";
  cut(line, kMaxMaintenanceLineChars);
  return line;
}

std::optional<std::string> meter_block(std::string_view reply) {
  const std::size_t model = reply.find("MODEL");
  if (model == std::string_view::npos) return std::nullopt;
  const std::string_view text = reply.substr(model);
  std::string block;
  block.reserve(text.size() + 16);
  for (const std::string_view line : meter_entries(text)) {
    if (!block.empty()) block.append("\r\n");
    for (std::size_t i = 0; i < line.size(); ++i) {
      const bool quote_follows = i + 1 < line.size() && line[i + 1] == '"';
      if (line[i] == '=' && quote_follows) {
        block.push_back(',');
      } else if (line[i] == ',' && quote_follows) {
        block.append("\",");
      } else if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
        continue;  // CR LF inside an entry: one blank, for its LF
      } else if (line[i] == '\r' || line[i] == '\n') {
        block.push_back(' ');  // a line break inside an entry
      } else {
        block.push_back(line[i]);
      }
    }
  }
  return block;
}

std::optional<std::string> engine_type_line(std::string_view reply) {
  constexpr std::string_view key = "ENGINETYPE=";
  const std::size_t pos = reply.find(key);
  if (pos == std::string_view::npos) return std::nullopt;
  std::string_view text = reply.substr(pos + key.size());
  std::size_t end = 0;
  int quotes = 0;
  while (end < text.size() && quotes < 2 && text[end] != '\r' && text[end] != '\n') {
    if (text[end] == '"') ++quotes;
    ++end;
  }
  return "ENGINETYPE," + std::string(text.substr(0, end));
}

}  // namespace orvek
