#pragma once
// Cuts the byte stream of a raw printer connection into what a PJL device acts on: the
// Universal Exit Language sequence, "@PJL ..." command lines (ended by LF or CR LF), and print
// data (PCL and the like), which is skipped up to the next UEL.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pjl.h"

namespace pjlsim {

using platform::pjl::kUel;
// A command line longer than this is not PJL; it is skipped up to its line feed.
inline constexpr std::size_t kMaxCommandLineBytes = 4096;

struct StreamEvent {
  enum class Kind { Uel, Command };
  Kind kind = Kind::Command;
  std::string line;  // Command: the line without its line end, e.g. "@PJL INFO STATUS"

  bool operator==(const StreamEvent&) const = default;
};

class PjlStreamParser {
 public:
  // Takes the next bytes of the connection and returns what they completed. Bytes that may still
  // become part of a command or a UEL are kept for the next call.
  std::vector<StreamEvent> feed(std::string_view bytes);
  // Print data and overlong lines skipped so far.
  std::size_t skipped_bytes() const { return skipped_; }

 private:
  enum class Mode {
    LineStart,   // PJL context, at the start of a line
    InCommand,   // inside an "@PJL" line, waiting for its line feed
    PrintData,   // print data up to the next UEL
    LongLine,    // an overlong line, skipped up to its line feed
  };

  bool step(std::vector<StreamEvent>& events);
  void skip(std::size_t count);
  bool skip_print_data();

  Mode mode_ = Mode::LineStart;
  std::string pending_;
  std::size_t skipped_ = 0;
};

}  // namespace pjlsim
