// The tray agent's command line (see tray_command_line.h).
#include "tray_command_line.h"

#include <string_view>

#include "datagram_reader.h"
#include "protocol.h"

namespace ravlin::tray {
namespace {

// The letters that may follow " -". Only 'h' and 'd' take no value.
constexpr std::string_view kTokenLetters = "hdlcap";

bool has_control_character(const std::string& text) {
  for (char c : text) {
    // Only bytes below 0x20 count as control characters here; 0x7f is not checked.
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// The "-d" reset: the values the tray agent starts from.
void Reset(const SettingsRegistry& settings) {
  // -d rewrites every value below, and tokens after it in the same command line can set them
  // again.
  settings.WriteString("Get Log", "OK");
  settings.WriteString("Log File", ".\\agent.log");
  settings.WriteNumber("Port Number", protocol::kDefaultCommandPort);
  settings.WriteNumber("Discovery Port Number", protocol::kDefaultDiscoveryPort);
  for (const char* name : {"Server IP Address", "Location", "Contact", "Notification Email Address",
                           "SMTP Server Address"}) {
    settings.WriteString(name, "");
  }
  settings.WriteString("Notification", "OFF");
  settings.WriteNumber("SMTP Server Port Number", 25);
}

}  // namespace

std::vector<TrayToken> ParseTrayCommandLine(const std::string& argument_text) {
  // The blank put in front lets an option at the very start match the " -" pattern. The argument
  // is cut to kMaxArgumentChars before that.
  const std::string text = " " + argument_text.substr(0, kMaxArgumentChars);
  const std::size_t n = text.size();
  std::vector<TrayToken> tokens;
  std::size_t i = 0;
  // A token needs three characters from i: a blank, a dash and a letter.
  while (i + 2 < n) {
    if (text[i] != ' ' || text[i + 1] != '-' || kTokenLetters.find(text[i + 2]) == std::string_view::npos) {
      // Jumps to the next " -" after i. If there is none, parsing ends.
      const std::size_t next = text.find(" -", i + 1);
      if (next == std::string::npos) break;
      i = next;
      continue;
    }
    TrayToken token{text[i + 2], {}};
    std::size_t at = i + 3;
    if (token.letter != 'h' && token.letter != 'd') {
      // A quoted value runs to the next quote, or to the end if none follows, and the closing
      // quote is consumed. With ` -l"Hall 2" -h`, l gets "Hall 2" and h follows.
      if (at < n && text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        const std::size_t end = close == std::string::npos ? n : close;
        token.value = text.substr(at + 1, end - at - 1);
        at = close == std::string::npos ? n : close + 1;
      } else {
        // An unquoted value ends at a blank or a line feed. With " -p8000 -h", p gets "8000" and i
        // stops on the blank before -h.
        const std::size_t end = std::min(text.find_first_of(" \n", at), n);
        token.value = text.substr(at, end - at);
        at = end;
      }
    }
    tokens.push_back(std::move(token));
    // at usually points at a blank, so the next token is checked from there. With " -hx", at lands
    // on 'x', so the scan skips ahead to the next " -".
    i = at;
  }
  return tokens;
}

// Tokens are applied in order, so a later token overwrites an earlier one. A -d resets everything
// set before it.
TrayOptions ApplyTrayTokens(const SettingsRegistry& settings, const std::vector<TrayToken>& tokens,
                            std::vector<std::string>* refused) {
  TrayOptions options;
  for (const TrayToken& token : tokens) {
    if (token.letter == 'h') {
      options.hidden = true;
      continue;
    }
    if (token.letter == 'd') {
      Reset(settings);
      continue;
    }
    if (token.letter == 'p') {
      // A port outside 1..65535 is not refused; the default command port is stored instead. The
      // port token skips the control-character check.
      const int port = LeadingNumber(token.value);
      settings.WriteNumber("Port Number", port < 1 || port > 65535 ? protocol::kDefaultCommandPort
                                                                  : static_cast<std::uint32_t>(port));
      continue;
    }
    if (has_control_character(token.value)) {
      if (refused != nullptr) refused->push_back(std::string("-") + token.letter + " holds a control character");
      continue;
    }
    const std::string value = token.value.substr(0, kMaxValueChars);
    // Only 'l', 'c' and 'a' tokens reach this point, so every token that is not 'l' or 'c' sets
    // the server address.
    const char* name = token.letter == 'l' ? "Location" : token.letter == 'c' ? "Contact" : "Server IP Address";
    settings.WriteString(name, value);
  }
  return options;
}

}  // namespace ravlin::tray
