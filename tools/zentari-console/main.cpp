// zentari-console: the management server's side of the agent protocol, for administrators and
// tests. See kHelp below.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "client.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "requests.h"

namespace {

// Printed unchanged by --help or -h. The defaults it quotes are set separately, in Run and in
// DiscoveryOptions, so a changed default has to be changed in both places.
constexpr const char* kHelp = R"(usage: zentari-console [OPTIONS] COMMAND [ARGUMENTS]

Talks to Zentari agents (RavlinSvc) over UDP, as the management server does.

Commands:
  discover TARGET...           send a discovery request to each TARGET (an agent's host, or a
                               broadcast address) and list the agents that answer; agents answer
                               at the discovery port of the server they are told about
      --server NAME            the name or address the agents answer to (required)
      --listen ADDRESS         local address to listen on (default 0.0.0.0)
      --wait MS                how long to collect answers (default 1500)
  add HOST                     read an agent's identity (ZAGENTADD)
  refresh HOST                 read an agent's identity (ZAREFRESH)
  connect HOST                 connection test; prints the round trip
  collect HOST                 make the agent start a collection from its printers
  fetch HOST [--output FILE]   fetch and reassemble the agent's device data file (default: print it)
      --quiet MS               end of an upload: no datagram for this long (default 1000)
  set-schedule HOST PATTERN... replace the agent's collection schedule, e.g. D*/*/*_9:30 W1_12:00
                               (no pattern: only the hourly notification check remains)
  set-port HOST PORT [--server ADDRESS]
                               move the agent's command port; the answer comes from the new port
  set-all HOST [PATTERN...]    mail basics and schedule in one request
      --notification on|off  --mail ADDRESS  --smtp-server HOST  --smtp-port N
  set-notification HOST        notification switches and per-error-type rules
      --resolved on|off  --ignore-sleep on|off
      --rule TYPE:SEND:DELAY:ONCE   e.g. --rule 3:on:120:off (TYPE 0-14; others: off, 0, off)
  set-smtp-security HOST       --auth N --user TEXT --password TEXT --domain TEXT --ntlm N
                               --encryption N --certificate N --from ADDRESS
                               (user and password travel in their stored, encrypted form;
                               an option left out empties its setting)
  set-report HOST              --report on|off --format TEXT --recipients LIST

Options:
  --port N        the agent's command port (default 11562); for discover: the discovery port
                  (default 11563)
  --timeout MS    how long to wait for each reply (default 3000)
  --target TEXT   the target field of configuration requests (default empty)
  --help          this text

Exit codes: 0 done, 1 no answer (or no data file), 2 bad command line or request.
)";

// Filled by main. The first word that is not an option becomes the command, and later such words
// become positional. Each "--name value" pair is stored under the name without its dashes. The
// multimap keeps repeated options, such as several --rule values.
struct CommandLine {
  std::string command;
  std::vector<std::string> positional;
  std::multimap<std::string, std::string> options;

  // Returns the fallback only when the option is absent. An option given with an empty value
  // yields "", not the fallback. When the option repeats, the multimap's find picks one of its
  // values.
  std::string Option(const std::string& name, const std::string& fallback = "") const {
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
  }
  // Tells an option given with an empty value apart from one left out. Tags relies on this to send
  // empty settings.
  bool Has(const std::string& name) const { return options.count(name) > 0; }
};

// Returns 2, the exit code for a bad command line or request, so callers can write "return
// Usage(...)".
int Usage(const std::string& message) {
  std::fprintf(stderr, "zentari-console: %s (see --help)\n", message.c_str());
  return 2;
}

// Accepts only plain decimal digits, with no sign and no blanks, and at most 12 of them, so stoll
// can neither throw nor overflow before the range check. For example, "-1" fails the digit test,
// and "65536" fails a high of 65535. Note that out is already written when the range check fails.
bool ParseNumber(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
  out = std::stoll(text);
  return out >= low && out <= high;
}

// Matches exactly lowercase "on" or "off". On any other text, out is left untouched and false is
// returned. The comma expression assigns first and then yields true.
bool ParseSwitch(const std::string& text, bool& out) {
  if (text == "on") return out = true, true;
  if (text == "off") return out = false, true;
  return false;
}

// Sends one request and expects the 3-byte acknowledgement.
int Acknowledged(console::AgentClient& client, const console::Request& request, const char* what) {
  // A request whose builder set an error is reported as a usage error, exit code 2, and nothing is
  // sent.
  if (!request.ok()) return Usage(request.error);
  platform::net::SocketAddress from;
  // The sender is captured so the printed line shows where the acknowledgement really came from.
  // The address must match the agent's, but the port may differ.
  const auto reply = client.Exchange(request.bytes, &from);
  if (!reply) {
    std::fprintf(stderr, "zentari-console: no answer from %s:%u\n", client.agent().dotted().c_str(), client.agent().port);
    return 1;
  }
  // The reply must be exactly the three bytes O, K, NUL. Anything else, even a longer reply
  // starting with OK, gives exit code 1.
  if (*reply != std::string("OK\0", 3)) {
    std::fprintf(stderr, "zentari-console: unexpected answer (%zu bytes)\n", reply->size());
    return 1;
  }
  std::printf("%s: OK from %s:%u\n", what, from.dotted().c_str(), from.port);
  return 0;
}

// Sends the bare keyword. The reply counts only when it starts with that same keyword followed by
// the identity fields.
int Identity(console::AgentClient& client, std::string_view keyword) {
  const auto reply = client.Exchange(std::string(keyword));
  if (!reply) {
    std::fprintf(stderr, "zentari-console: no answer from %s:%u\n", client.agent().dotted().c_str(), client.agent().port);
    return 1;
  }
  const auto identity = console::ParseIdentityReply(*reply, keyword);
  if (!identity) {
    std::fprintf(stderr, "zentari-console: the answer is no identity reply (%zu bytes)\n", reply->size());
    return 1;
  }
  std::printf("agent %s:%u\n%s", client.agent().dotted().c_str(), client.agent().port,
              console::DescribeIdentity(*identity).c_str());
  return 0;
}

// Emits pairs in the order of the names list, not the order of the command line. Options left out
// produce nothing, while options given with an empty value produce a tag with an empty value.
console::TaggedValues Tags(const CommandLine& line, const std::vector<std::pair<std::string, std::string>>& names) {
  console::TaggedValues values;
  for (const auto& [option, tag] : names) {
    if (line.Has(option)) values.emplace_back(tag, line.Option(option));
  }
  return values;
}

// The timeout is validated before the command is looked at, so a bad --timeout is rejected even
// for discover. Discover itself waits according to --wait instead.
int Run(const CommandLine& line) {
  long long number = 0;
  std::int64_t timeout_ms = 3000;
  if (line.Has("timeout")) {
    if (!ParseNumber(line.Option("timeout"), 1, 3600000, number)) return Usage("--timeout takes milliseconds");
    timeout_ms = number;
  }
  // Empty when --target is not given. Every set-* builder writes it as its first field.
  const std::string target = line.Option("target");

  // Discover is handled before the HOST check because it takes several targets rather than one
  // host. Here --port means the discovery port, not the command port.
  if (line.command == "discover") {
    console::DiscoveryOptions options;
    options.targets = line.positional;
    options.server_name = line.Option("server");
    options.listen_address = line.Option("listen", platform::net::kAnyAddressText);
    if (options.targets.empty() || options.server_name.empty()) return Usage("discover needs TARGET... and --server");
    if (line.Has("port")) {
      if (!ParseNumber(line.Option("port"), 1, 65535, number)) return Usage("--port takes 1 to 65535");
      options.discovery_port = static_cast<std::uint16_t>(number);
    }
    if (line.Has("wait")) {
      if (!ParseNumber(line.Option("wait"), 0, 600000, number)) return Usage("--wait takes milliseconds");
      options.wait_ms = number;
    }
    std::string error;
    const auto agents = console::Discover(options, &error);
    if (!agents) {
      std::fprintf(stderr, "zentari-console: %s\n", error.c_str());
      return 1;
    }
    for (const auto& agent : *agents) {
      std::printf("agent answering from %s:%u\n%s", agent.from.dotted().c_str(), agent.from.port,
                  console::DescribeIdentity(agent.identity).c_str());
    }
    std::printf("%zu agent(s) answered\n", agents->size());
    // When no agent answers, the count line is still printed, and the exit code is 1.
    return agents->empty() ? 1 : 0;
  }

  // Every other command takes the first positional word as the host. The remaining words, kept in
  // rest, become schedule patterns or the PORT of set-port.
  if (line.positional.empty()) return Usage(line.command + " needs the agent's HOST");
  std::uint16_t port = console::kDefaultCommandPort;
  if (line.Has("port")) {
    if (!ParseNumber(line.Option("port"), 1, 65535, number)) return Usage("--port takes 1 to 65535");
    port = static_cast<std::uint16_t>(number);
  }
  // The constructor resolves the host and opens the socket, keeping any failure in error().
  // Because of this, even an unknown command reports a bad host first.
  console::AgentClient client(line.positional.front(), port, timeout_ms);
  if (!client.ok()) {
    std::fprintf(stderr, "zentari-console: %s\n", client.error().c_str());
    return 1;
  }
  const std::vector<std::string> rest(line.positional.begin() + 1, line.positional.end());

  if (line.command == "add") return Identity(client, "ZAGENTADD:");
  if (line.command == "refresh") return Identity(client, "ZAREFRESH:");
  if (line.command == "connect") {
    // The time covers both the send and the wait for the reply. Resolving the host happened
    // earlier, in the constructor, and is not included.
    const std::int64_t start = platform::system_clock().monotonic_ms();
    const auto reply = client.Exchange("ZAGENTCONNECT:");
    // A missing reply and a reply other than the acknowledgement are both reported as no answer.
    if (!reply || *reply != std::string("OK\0", 3)) {
      std::fprintf(stderr, "zentari-console: no answer from %s:%u\n", client.agent().dotted().c_str(), port);
      return 1;
    }
    std::printf("agent %s:%u answered in %lld ms\n", client.agent().dotted().c_str(), port,
                static_cast<long long>(platform::system_clock().monotonic_ms() - start));
    return 0;
  }
  if (line.command == "collect") return Acknowledged(client, console::SimpleRequest("ZAGETINFO:"), "collection started");
  if (line.command == "fetch") {
    std::int64_t quiet_ms = 1000;
    if (line.Has("quiet")) {
      if (!ParseNumber(line.Option("quiet"), 1, 600000, number)) return Usage("--quiet takes milliseconds");
      quiet_ms = number;
    }
    // When the first reply never came, datagrams() is zero. Any datagram at all, even a short one
    // that ends the upload at once, counts as an answer.
    const console::UploadAssembler upload = client.Fetch(quiet_ms);
    if (upload.datagrams() == 0) {
      std::fprintf(stderr, "zentari-console: no answer from %s:%u\n", client.agent().dotted().c_str(), port);
      return 1;
    }
    // Checked before any output, so no output file is written for an agent without data.
    if (upload.no_data_file()) {
      std::fprintf(stderr, "zentari-console: the agent has no device data file yet\n");
      return 1;
    }
    if (line.Has("output")) {
      if (!platform::fs::write_file_atomic(line.Option("output"), upload.data())) {
        std::fprintf(stderr, "zentari-console: cannot write %s\n", line.Option("output").c_str());
        return 1;
      }
      std::printf("%zu bytes in %zu datagram(s) written to %s\n", upload.data().size(), upload.datagrams(),
                  line.Option("output").c_str());
    } else {
      // The raw bytes go to stdout as they are, with no newline added.
      std::fwrite(upload.data().data(), 1, upload.data().size(), stdout);
    }
    return 0;
  }
  if (line.command == "set-schedule") {
    return Acknowledged(client, console::ScheduleSetRequest(target, rest), "schedule set");
  }
  if (line.command == "set-port") {
    // PORT may be 0 here, unlike --port. The text itself, not the parsed number, is sent, so
    // "0080" reaches the agent as typed. --server is optional and defaults to empty.
    if (rest.size() != 1 || !ParseNumber(rest[0], 0, 65535, number)) return Usage("set-port needs a PORT of 0 to 65535");
    return Acknowledged(client, console::AddressSetRequest(target, line.Option("server"), rest[0]), "port set");
  }
  if (line.command == "set-all") {
    console::MailParameters mail;
    // Options left out keep the defaults of MailParameters. Mail address and SMTP server become
    // empty strings when they are absent.
    if (line.Has("notification") && !ParseSwitch(line.Option("notification"), mail.notification)) {
      return Usage("--notification takes on or off");
    }
    mail.mail_address = line.Option("mail");
    mail.smtp_server = line.Option("smtp-server");
    if (line.Has("smtp-port")) {
      if (!ParseNumber(line.Option("smtp-port"), 1, 65535, number)) return Usage("--smtp-port takes 1 to 65535");
      mail.smtp_port = static_cast<int>(number);
    }
    return Acknowledged(client, console::ParametersSetRequest(target, mail, rest), "parameters set");
  }
  if (line.command == "set-notification") {
    console::NotificationSettings settings;
    if (line.Has("resolved") && !ParseSwitch(line.Option("resolved"), settings.resolved_mail)) {
      return Usage("--resolved takes on or off");
    }
    if (line.Has("ignore-sleep") && !ParseSwitch(line.Option("ignore-sleep"), settings.ignore_sleep)) {
      return Usage("--ignore-sleep takes on or off");
    }
    // Each --rule occurrence is applied in turn. A later rule for the same TYPE overwrites an
    // earlier one.
    auto [first, last] = line.options.equal_range("rule");
    for (auto it = first; it != last; ++it) {
      // TYPE:SEND:DELAY:ONCE
      std::vector<std::string> parts;
      std::size_t pos = 0;
      const std::string& text = it->second;
      // Splits on colons into at most four parts. For example, "3:on:120" yields three parts and
      // is rejected below.
      while (parts.size() < 4) {
        const std::size_t colon = text.find(':', pos);
        parts.push_back(text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos));
        if (colon == std::string::npos) break;
        pos = colon + 1;
      }
      long long type = 0, delay = 0;
      console::ErrorTypeRule rule;
      // TYPE is bounded to 0-14 before it indexes settings.rules. DELAY uses the same 0-99999
      // range that NotificationSetRequest enforces.
      if (parts.size() != 4 || !ParseNumber(parts[0], 0, 14, type) || !ParseSwitch(parts[1], rule.send) ||
          !ParseNumber(parts[2], 0, 99999, delay) || !ParseSwitch(parts[3], rule.send_once)) {
        return Usage("--rule takes TYPE:on|off:DELAY:on|off, e.g. 3:on:120:off");
      }
      rule.delay = static_cast<int>(delay);
      settings.rules[static_cast<std::size_t>(type)] = rule;
    }
    return Acknowledged(client, console::NotificationSetRequest(target, settings), "notification set");
  }
  if (line.command == "set-smtp-security") {
    // Each option maps to the tag written before its value. The values follow this list's order
    // whatever order the options were given in.
    const auto values = Tags(line, {{"auth", "[AUT]"}, {"user", "[USER]"}, {"password", "[PASS]"}, {"domain", "[DOM]"},
                                    {"ntlm", "[USENTLM]"}, {"encryption", "[ENC]"}, {"certificate", "[CER]"},
                                    {"from", "[FRM]"}});
    return Acknowledged(client, console::SmtpSecuritySetRequest(target, values), "SMTP security set");
  }
  if (line.command == "set-report") {
    console::TaggedValues values;
    if (line.Has("report")) {
      bool on = false;
      if (!ParseSwitch(line.Option("report"), on)) return Usage("--report takes on or off");
      // The switch is written as uppercase ON or OFF. It comes before the format and recipient
      // tags.
      values.emplace_back("[REPRT]", on ? "ON" : "OFF");
    }
    for (auto& value : Tags(line, {{"format", "[FORMAT]"}, {"recipients", "[EMAILADDRESS]"}})) values.push_back(value);
    return Acknowledged(client, console::ReportSetRequest(target, values), "report set");
  }
  return Usage("unknown command \"" + line.command + "\"");
}

}  // namespace

// Every word starting with "--" takes the next argument as its value, even when that next word
// starts with dashes. So in "--server --help", --help becomes the server name and is not treated
// as a request for help.
int main(int argc, char** argv) {
  try {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--help" || argument == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
      }
      // Only a leading double dash marks an option. A single-dash word other than -h becomes the
      // command or a positional word.
      if (argument.rfind("--", 0) == 0) {
        if (i + 1 >= argc) return Usage("option " + argument + " needs a value");
        line.options.emplace(argument.substr(2), argv[++i]);
      } else if (line.command.empty()) {
        line.command = argument;
      } else {
        line.positional.push_back(argument);
      }
    }
    if (line.command.empty()) return Usage("no command");
    return Run(line);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zentari-console: %s\n", error.what());
    return 2;
  }
}
