#pragma once
// The five readers that turn a printer's PJL reply, read in pieces from the port library's back
// channel, into the value of a data-file item.
//
//   keyed value     "PJL"                                   text after KEY= or the line holding KEY
//   inquiry value   "PJL_DINQUIRE", "PJL_INQUIRE", "PJL_INFO"  the same, or the line after KEY
//   key list        list queries with keys                  "A4=100,LETTER=20"
//   all values      list queries with the key "*"           every TAB entry after the echo
//   raw collection  the vendor categories                    the reply as received
//
// Each reply is read as a C string: a zero byte inside a piece ends that piece's text.
//
// No printer can hold a reader: every read, empty or not, counts against kReadBudget, and a reader
// gives up once kReplyTimeLimitMs have passed on the run's clock since its first read. Unsolicited
// status messages ("@PJL USTATUS ..." up to their form feed), which a printer sends whenever another
// program switched them on, are cut out of every piece before it is searched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reply_source.h"

namespace orvek {

// Reads of one reply, empty or not, before a reader gives up.
inline constexpr int kReadBudget = 20;
// Total time a reader may take for one reply, pauses and reads together.
inline constexpr std::int64_t kReplyTimeLimitMs = 30000;
inline constexpr std::int64_t kReadPauseMs = 1000;
// How an unsolicited status message begins; it ends with its form feed.
inline constexpr std::string_view kUnsolicitedStatusStart = "@PJL USTATUS";
// Buffer of the first four readers (one byte stays free for the terminating zero).
inline constexpr std::size_t kReplyBufferSize = 8192;
// The raw collector reads pieces of at most this many bytes; a shorter piece ends the reply.
inline constexpr std::size_t kRawPieceSize = 4096;
// The output area the engine gives every reader.
inline constexpr std::size_t kOutputAreaSize = 16384;
// Longest key-list word and longest echo the all-values reader looks for.
inline constexpr std::size_t kMaxListKeyChars = 256;
inline constexpr std::size_t kMaxEchoChars = 256;

struct ReaderResult {
  std::int32_t result = 0;  // the port library's last read result; non-zero for success
  bool has_value = false;
  std::string value;
};

ReaderResult read_keyed_value(ReplySource& source, std::string_view key);
ReaderResult read_inquiry_value(ReplySource& source, std::string_view key);
// `keys`: a blank-separated list of keys.
ReaderResult read_key_list(ReplySource& source, std::string_view keys);
// `echo`: the query as sent, without its line feed.
ReaderResult read_all_values(ReplySource& source, std::string_view echo);

struct RawReply {
  std::int32_t result = 0;
  std::string text;  // at most kOutputAreaSize - 1 bytes
};
RawReply collect_raw_reply(ReplySource& source, std::string_view wait_key);

// Pure search steps of the readers, on one piece of a reply (exposed for tests and benchmarks).
// Each returns false when the piece does not hold what the reader looks for.
bool find_keyed_value(std::string_view piece, std::string_view key, std::string& value);
bool find_inquiry_value(std::string_view piece, std::string_view key, std::string& value);
std::string collect_key_list(std::string_view piece, std::string_view keys);
bool collect_all_values(std::string_view piece, std::string_view echo, std::string& value);

// Cuts the unsolicited status messages out of one piece. `inside` carries a message that the
// previous piece began and did not end.
std::string strip_unsolicited_status(std::string_view piece, bool& inside);

}  // namespace orvek
