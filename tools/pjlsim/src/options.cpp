/*
 * Turns the command-line arguments into Options. Each flag is matched in turn; flags that take a
 * value consume the next argument, and each --printer is parsed on its own. After the loop, a lone
 * --profile with its optional --port becomes the first printer, and at least one printer is
 * required unless --help was given. Errors come back as nullopt with the message in *error, which
 * must not be null.
 */
#include "options.h"

#include <charconv>

namespace pjlsim {
namespace {

// Accepts only a whole unsigned decimal up to 65535, and 0 means any free port. Example: "9100"
// gives 9100, while "", "9100x" and "70000" give nullopt.
std::optional<std::uint16_t> parse_port(const std::string& text) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// "[NAME=]FILE:PORT"
std::optional<PrinterOption> parse_printer(const std::string& text, std::string* error) {
  // The last colon separates the port, so the file part may itself contain colons.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) {
    *error = "--printer needs FILE:PORT, got \"" + text + "\"";
    return std::nullopt;
  }
  PrinterOption printer;
  auto port = parse_port(text.substr(colon + 1));
  if (!port) {
    *error = "bad port in --printer " + text;
    return std::nullopt;
  }
  printer.port = *port;
  std::string file = text.substr(0, colon);
  const auto equals = file.find('=');
  // An "=" separates a name only when it comes before any "/". "lx=lx.profile:9101" names the
  // printer "lx", while "dir/a=b.profile:9101" is a path alone. find returns npos when there is no
  // "/", which is greater than any position.
  if (equals != std::string::npos && file.find('/') > equals) {
    printer.name = file.substr(0, equals);
    file = file.substr(equals + 1);
    if (printer.name.empty() || printer.name.find_first_of(" \t") != std::string::npos) {
      *error = "the printer name in --printer " + text + " must be one word";
      return std::nullopt;
    }
  }
  if (file.empty()) {
    *error = "no profile file in --printer " + text;
    return std::nullopt;
  }
  printer.profile_path = file;
  return printer;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string* error) {
  Options options;
  std::optional<std::string> profile;
  std::optional<std::uint16_t> port;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the following argument by advancing the loop index, so a value is never read as a
    // flag.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--once") {
      options.once = true;
    } else if (arg == "--profile" || arg == "--port" || arg == "--host" || arg == "--ready-file" || arg == "--log" ||
               arg == "--printer") {
      auto text = value();
      if (!text) return std::nullopt;
      if (arg == "--profile") {
        profile = *text;
      } else if (arg == "--port") {
        port = parse_port(*text);
        if (!port) {
          *error = "bad port: " + *text;
          return std::nullopt;
        }
      } else if (arg == "--host") {
        options.host = *text;
      } else if (arg == "--ready-file") {
        options.ready_file = *text;
      } else if (arg == "--log") {
        options.log_file = *text;
      } else {
        // parse_printer writes its own message into *error.
        auto printer = parse_printer(*text, error);
        if (!printer) return std::nullopt;
        options.printers.push_back(*printer);
      }
    } else {
      *error = "unknown argument: " + arg;
      return std::nullopt;
    }
  }
  // --help skips every later check, so it works even when no printer is given.
  if (options.help) return options;
  if (port && !profile) {
    *error = "--port goes with --profile";
    return std::nullopt;
  }
  // A --profile always becomes the first printer, on 9100 without --port; a repeated --profile or
  // --port keeps its last value. Example: --profile a.profile --printer b=b.profile:9101 gives a
  // on 9100, then b on 9101.
  if (profile) options.printers.insert(options.printers.begin(), PrinterOption{"", *profile, port.value_or(kRawPrintPort)});
  if (options.printers.empty()) {
    *error = "no printer: give --profile FILE [--port N] or --printer FILE:PORT";
    return std::nullopt;
  }
  return options;
}

std::string help_text() {
  // A raw string, so the backslash escapes it lists reach the user exactly as written.
  return R"(pjlsim - a PJL printer on the raw TCP print port, answering from a device profile

Usage:
  pjlsim --profile FILE [--port N] [options]
  pjlsim --printer [NAME=]FILE:PORT [--printer [NAME=]FILE:PORT ...] [options]

Options:
  --profile FILE       the device profile of one printer
  --port N             its TCP port (default 9100; 0 picks a free one)
  --printer [NAME=]FILE:PORT
                       one more printer (NAME overrides the profile's name)
  --host ADDRESS       the address to listen on (default 127.0.0.1)
  --ready-file PATH    once every printer listens, write "NAME PORT" lines there (atomically);
                       the file is removed at start and when the program ends
  --log FILE           append every command received and every reply sent (escaped) to FILE
  --once               each printer serves one connection, then the program ends
  --help               this text

Exit codes: 0 stopped normally (SIGTERM, SIGINT or --once), 1 cannot listen or write the ready
file, 2 bad arguments or a bad profile (the message names the file and line).

The device speaks PJL: after an optional UEL (ESC%-12345X), "@PJL ..." lines ended by LF or
CR LF; anything else (PCL and other print data) is skipped up to the next UEL. A reply is the
echo of the command line, CR LF, each value line with CR LF, then a form feed:
  INFO CATEGORY          the lines of [info CATEGORY]; built in when the profile has none:
                         ID ("MDL" of the device ID in quotes), DEVICEID (the device ID line),
                         LPTSTATUS (the status byte, "0x18"), STATUS (CODE=10001 "Ready"),
                         USTATUS (the current settings), VARIABLES (NAME=VALUE of [variables])
  INQUIRE / DINQUIRE V   the current / default value of variable V
  ECHO TEXT              the echo alone
  anything unknown       INFO and INQUIRE answer "?" in quotes; other commands get no answer
  SET V=X, DEFAULT V=X   change a known variable (SET until the next UEL), no answer
  USTATUS DEVICE=ON      sends "@PJL USTATUS DEVICE" with the STATUS lines at once, then every
                         ustatus_interval_ms; USTATUS TIMED=N every N seconds; USTATUSOFF
  a [command TEXT] section answers the command TEXT (compared without case) with its lines,
  e.g. [command SET NOTIFYVMMAINTENANCE=ON]

Profile format (one file per printer; a line starting with "#" is a comment, blank lines are
skipped, blanks around keys, values and reply lines are dropped):
  [device]
  # one word; default: the file name without .profile
  name = mono-laser
  device_id = MFG:Velmora;CMD:PJL,PCL;MDL:Velmora LX-4200 Series;CLS:PRINTER;
  # the parallel-port status byte
  lpt_status = 0x18
  # with USTATUS DEVICE=ON, resend the status this often (0: only when it is switched on)
  ustatus_interval_ms = 0

  # INQUIRE / DINQUIRE / SET / DEFAULT
  [variables]
  COPIES = 1
  SERIALNUMBER = VLX4200A00123

  # the value lines of "@PJL INFO PAGECOUNT", "@PJL INFO PAGES", ...
  [info PAGECOUNT]
  PAGECOUNT=48211
  [info PAGES]
  \tA4\t41020
  \tLETTER=1800

  [command SET NOTIFYVMMAINTENANCE=ON]
  DATA="0101000A"

  [faults]
  silence = false          (true: read everything, answer nothing)
  silent_except = INFO DEVICEID, INFO LPTSTATUS
                           (commands still answered while silent)
  latency_ms = 0           (pause before each reply)
  split_bytes = 0          (send replies in pieces of N bytes ...)
  split_pause_ms = 0       (... with this pause between them)
  garbage_bytes = 0        (N random bytes, never a form feed, before each reply)
  garbage_seed = 1
  drop_after = 0           (close each connection after N replies on it: a read error)
  silent_after = 0         (answer N replies in the device's life, then never again)
  nul_bytes = off          (lines: a NUL after every line end; end: a NUL after the form feed)
  form_feed = true         (false: replies end without their form feed)
  ustatus_flood_ms = 0     (unsolicited device status every N ms, whatever USTATUS says)
  ustatus_in_replies = false  (an unsolicited device status between each echo and its answer)
  value_break = off        (crlf, cr or lf: that break, break_text and the break again in each value)
  break_text = FORGED,"0"
  padding_bytes = 0        (a line of N bytes after each answer, before its form feed)
  The parenthesised notes are explanations, not part of the lines.

In values and reply lines: \t TAB, \r CR, \n LF, \f FF, \0 NUL, \e ESC, \s blank, \\ backslash,
\xHH any byte. Numbers may be decimal or 0x hex.
)";
}

}  // namespace pjlsim
