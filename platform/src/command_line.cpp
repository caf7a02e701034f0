// Windows command lines: splitting into arguments and the argument text a program receives.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The program name: blanks end it outside quotes, quotes group, backslashes are plain characters
// (a path such as "C:\dir\" must not be read as an escaped quote). Returns the position after it.
std::size_t scan_program_name(const std::string& line, std::size_t pos, std::string* name) {
  bool quoted = false;
  for (; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (is_blank(c) && !quoted) {
      break;
    } else if (name != nullptr) {
      *name += c;
    }
  }
  return pos;
}

std::size_t skip_blanks(const std::string& line, std::size_t pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  return pos;
}

}  // namespace

std::vector<std::string> split_command_line(const std::string& command_line) {
  std::vector<std::string> args;
  std::size_t pos = skip_blanks(command_line, 0);
  if (pos == command_line.size()) return args;

  std::string program;
  pos = scan_program_name(command_line, pos, &program);
  args.push_back(std::move(program));

  for (;;) {
    pos = skip_blanks(command_line, pos);
    if (pos >= command_line.size()) break;
    std::string arg;
    bool quoted = false;
    while (pos < command_line.size()) {
      char c = command_line[pos];
      if (c == '\\') {
        std::size_t count = 0;
        while (pos < command_line.size() && command_line[pos] == '\\') {
          ++count;
          ++pos;
        }
        if (pos < command_line.size() && command_line[pos] == '"') {
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg += '"';  // an escaped quote
            ++pos;
          }
          // An even count leaves the quote to the branch below.
        } else {
          arg.append(count, '\\');
        }
      } else if (c == '"') {
        if (quoted && pos + 1 < command_line.size() && command_line[pos + 1] == '"') {
          arg += '"';  // "" inside quotes is one literal quote; the quotes go on
          pos += 2;
        } else {
          quoted = !quoted;
          ++pos;
        }
      } else if (is_blank(c) && !quoted) {
        break;
      } else {
        arg += c;
        ++pos;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string argument_text_of(const std::string& command_line) {
  std::size_t pos = skip_blanks(command_line, 0);
  pos = scan_program_name(command_line, pos, nullptr);
  pos = skip_blanks(command_line, pos);
  return command_line.substr(pos);
}

std::string program_argument_text(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  // The text is only trusted when it was handed to exactly these arguments: a program started
  // some other way (a shell, a test) inherits the variables of its starter but not its argv.
  const char* text = std::getenv("ZENTARI_ARGUMENT_TEXT");
  const char* handed_argv = std::getenv("ZENTARI_ARGUMENT_ARGV");
  if (text != nullptr && handed_argv != nullptr && joined == handed_argv) return text;
  return joined;
}

}  // namespace platform
