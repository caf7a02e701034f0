#include "pjl_readers.h"

#include <vector>

namespace orvek {

namespace {

constexpr char kFormFeed = '\f';
// A printer's answer for a category it does not know.
constexpr std::string_view kUnknownMarker = "\"?\"";

bool is_separator(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// Character at `pos`, or the terminating zero past the end.
char at(std::string_view text, std::size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

// One read of at most capacity - 1 bytes; the piece's text ends at its first zero byte and leaves
// out unsolicited status.
struct Piece {
  PortRead read;
  std::string text;
  std::uint32_t count = 0;  // bytes received, unsolicited status included
};

// What one reader may still spend on a reply: reads and time.
class ReadBudget {
 public:
  explicit ReadBudget(ReplySource& source) : source_(source), started_ms_(source.now_ms()) {}
  // Counts a read that did not finish the reply; false when the reader must give up.
  bool spend() {
    ++reads_;
    return reads_ < kReadBudget && source_.now_ms() - started_ms_ < kReplyTimeLimitMs;
  }

 private:
  ReplySource& source_;
  std::int64_t started_ms_;
  int reads_ = 0;
};

class PieceReader {
 public:
  PieceReader(ReplySource& source, std::size_t capacity) : source_(source), buffer_(capacity) {}
  Piece next() {
    Piece piece;
    buffer_[0] = '\0';
    piece.read = source_.read(buffer_.data(), buffer_.size());
    const std::size_t count = std::min<std::size_t>(piece.read.count, buffer_.size() - 1);
    piece.count = static_cast<std::uint32_t>(count);
    std::size_t length = 0;
    while (length < count && buffer_[length] != '\0') ++length;
    piece.text = strip_unsolicited_status(std::string_view(buffer_.data(), length), inside_status_);
    return piece;
  }

 private:
  ReplySource& source_;
  std::vector<char> buffer_;
  bool inside_status_ = false;
};

// Text from `pos` up to the next line end, with that line-end character when there is one.
std::string line_with_end(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && !is_line_end(text[end])) ++end;
  if (end < text.size()) ++end;  // keep the CR or LF; the writers trim it away
  return std::string(text.substr(pos, end - pos));
}

bool ends_with_equals(std::string_view key) { return !key.empty() && key.back() == '='; }

// Finds the first occurrence of `key` in `piece` that `accept` agrees with.
template <typename Accept>
std::size_t find_occurrence(std::string_view piece, std::string_view key, Accept accept) {
  std::size_t from = 0;
  while (from <= piece.size()) {
    const std::size_t pos = piece.find(key, from);
    if (pos == std::string_view::npos) return pos;
    if (accept(pos)) return pos;
    from = pos + 1;
  }
  return std::string_view::npos;
}

// The loop the keyed-value and inquiry readers share: read until a piece holds the key. A printer
// that stays silent or never sends the key gives an empty value once the budget is spent.
template <typename Find>
ReaderResult read_until_found(ReplySource& source, Find find) {
  PieceReader reader(source, kReplyBufferSize);
  ReadBudget budget(source);
  ReaderResult outcome;
  while (true) {
    const Piece piece = reader.next();
    outcome.result = piece.read.result;
    if (piece.read.result == 0) {
      source.pause_ms(kReadPauseMs);
      return ReaderResult{};
    }
    if (!piece.text.empty() && find(piece.text, outcome.value)) {
      outcome.has_value = true;
      return outcome;
    }
    source.pause_ms(kReadPauseMs);
    if (!budget.spend()) {
      outcome.value.clear();
      outcome.has_value = true;
      return outcome;
    }
  }
}

// Reads until a piece with data arrives; false (result 0) when a read fails or the budget runs out.
bool read_first_data(ReplySource& source, Piece& piece) {
  PieceReader reader(source, kReplyBufferSize);
  ReadBudget budget(source);
  while (true) {
    piece = reader.next();
    if (piece.read.result == 0) {
      source.pause_ms(kReadPauseMs);
      return false;
    }
    if (!piece.text.empty()) return true;
    source.pause_ms(kReadPauseMs);
    if (!budget.spend()) return false;
  }
}

void remove_trailing_commas(std::string& value) {
  while (!value.empty() && value.back() == ',') value.pop_back();
}

}  // namespace

std::string strip_unsolicited_status(std::string_view piece, bool& inside) {
  std::string kept;
  std::size_t pos = 0;
  while (pos < piece.size()) {
    if (inside) {
      const std::size_t form_feed = piece.find(kFormFeed, pos);
      if (form_feed == std::string_view::npos) return kept;
      inside = false;
      pos = form_feed + 1;
      continue;
    }
    const std::size_t start = piece.find(kUnsolicitedStatusStart, pos);
    if (start == std::string_view::npos) {
      kept.append(piece.substr(pos));
      return kept;
    }
    kept.append(piece.substr(pos, start - pos));
    inside = true;
    pos = start + kUnsolicitedStatusStart.size();
  }
  return kept;
}

bool find_keyed_value(std::string_view piece, std::string_view key, std::string& value) {
  std::size_t pos;
  if (ends_with_equals(key)) {
    pos = piece.find(key);
  } else {
    pos = find_occurrence(piece, key, [&](std::size_t p) {
      const char after = at(piece, p + key.size());
      return p > 0 && is_separator(piece[p - 1]) && (is_separator(after) || after == '=');
    });
  }
  if (pos == std::string_view::npos) return false;
  value = line_with_end(piece, ends_with_equals(key) ? pos + key.size() : pos);
  return true;
}

bool find_inquiry_value(std::string_view piece, std::string_view key, std::string& value) {
  const bool with_equals = ends_with_equals(key);
  const std::size_t pos = find_occurrence(piece, key, [&](std::size_t p) {
    const char after = at(piece, p + key.size());
    return p > 0 && is_separator(piece[p - 1]) && (with_equals || is_separator(after) || after == '=');
  });
  if (pos == std::string_view::npos) return false;
  if (with_equals) {
    value = line_with_end(piece, pos + key.size());
    return true;
  }
  std::size_t next = pos + key.size();
  while (next < piece.size() && !is_line_end(piece[next])) ++next;
  while (next < piece.size() && (piece[next] == '\r' || piece[next] == '\n')) ++next;
  value = line_with_end(piece, next);
  return true;
}

std::string collect_key_list(std::string_view piece, std::string_view keys) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < keys.size()) {
    std::size_t end = keys.find(' ', start);
    if (end == std::string_view::npos) end = keys.size();
    if (end > start) words.push_back(keys.substr(start, std::min(end - start, kMaxListKeyChars)));
    start = end + 1;
  }
  std::string value;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string pattern = "\t" + std::string(words[i]);
    if (i + 1 < words.size()) pattern.push_back('\t');  // only the last word matches as a prefix
    const std::size_t pos = piece.find(pattern);
    if (pos == std::string_view::npos) continue;
    for (std::size_t p = pos + 1; p < piece.size() && piece[p] != '\r' && piece[p] != '\n'; ++p) {
      value.push_back(piece[p] == '\t' ? '=' : piece[p]);
    }
    value.push_back(',');
    if (value.size() >= kOutputAreaSize) {
      value.resize(kOutputAreaSize - 1);
      break;
    }
  }
  remove_trailing_commas(value);
  return value;
}

bool collect_all_values(std::string_view piece, std::string_view echo, std::string& value) {
  const std::size_t echo_pos = piece.find(echo);
  if (echo_pos == std::string_view::npos) return false;
  const std::size_t after_echo = echo_pos + echo.size();
  const std::size_t tab = piece.find('\t', after_echo);
  value.clear();
  if (tab == std::string_view::npos) {
    // A printer that does not know the category answers "?"; keep it so that the ILLEGALDATA
    // rule of the writers can drop it.
    const std::size_t unknown = piece.find(kUnknownMarker, after_echo);
    if (unknown == std::string_view::npos) return false;
    value = std::string(piece.substr(unknown, kUnknownMarker.size()));
    return true;
  }
  const std::size_t limit = kOutputAreaSize - 3;
  for (std::size_t p = tab + 1; p < piece.size() && value.size() < limit; ++p) {
    const char c = piece[p];
    if (c == '\t') {
      value.push_back('=');
    } else if (c == '\r' || c == '\n') {
      // A line break separates two entries, or two groups of a reply that has several: it becomes a
      // comma, unless only the reply's end (FF, or the text's end) follows it.
      std::size_t next = p;
      while (next < piece.size() && (piece[next] == '\r' || piece[next] == '\n')) ++next;
      if (next >= piece.size() || piece[next] == kFormFeed) break;
      if (piece[next] == '\t') ++next;
      value.push_back(',');
      p = next - 1;
    } else if (c == kFormFeed) {
      break;
    } else {
      value.push_back(c);
    }
  }
  remove_trailing_commas(value);
  return true;
}

ReaderResult read_keyed_value(ReplySource& source, std::string_view key) {
  return read_until_found(source, [&](std::string_view piece, std::string& value) {
    return find_keyed_value(piece, key, value);
  });
}

ReaderResult read_inquiry_value(ReplySource& source, std::string_view key) {
  return read_until_found(source, [&](std::string_view piece, std::string& value) {
    return find_inquiry_value(piece, key, value);
  });
}

ReaderResult read_key_list(ReplySource& source, std::string_view keys) {
  Piece piece;
  if (!read_first_data(source, piece)) return ReaderResult{};
  ReaderResult outcome;
  outcome.result = piece.read.result;
  outcome.has_value = true;
  outcome.value = collect_key_list(piece.text, keys);
  return outcome;
}

ReaderResult read_all_values(ReplySource& source, std::string_view echo) {
  if (echo.size() > kMaxEchoChars) return ReaderResult{};
  Piece piece;
  if (!read_first_data(source, piece)) return ReaderResult{};
  ReaderResult outcome;
  if (!collect_all_values(piece.text, echo, outcome.value)) return ReaderResult{};
  outcome.result = piece.read.result;
  outcome.has_value = true;
  return outcome;
}

RawReply collect_raw_reply(ReplySource& source, std::string_view wait_key) {
  PieceReader reader(source, kRawPieceSize + 1);  // a full piece and its terminating zero
  ReadBudget budget(source);
  RawReply reply;
  bool collecting = false;
  while (true) {
    const Piece piece = reader.next();
    reply.result = piece.read.result;
    if (piece.read.result == 0) {
      source.pause_ms(kReadPauseMs);
      return RawReply{};
    }
    if (!collecting && piece.text.find(wait_key) != std::string::npos) collecting = true;
    if (collecting && piece.count > 0) {
      const std::size_t room = kOutputAreaSize - 1 - reply.text.size();
      reply.text.append(piece.text, 0, std::min(room, piece.text.size()));
      // A shorter piece ends the reply; a full one means more is coming, unless the output is full.
      if (piece.count < kRawPieceSize || reply.text.size() >= kOutputAreaSize - 1) return reply;
      if (!budget.spend()) return reply;
      continue;
    }
    source.pause_ms(kReadPauseMs);
    if (!budget.spend()) return reply;
  }
}

}  // namespace orvek
