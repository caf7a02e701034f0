// zmachine reg: query, set and delete registry keys and values of the emulated machine.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/registry.h"

namespace {

constexpr const char* kUsage =
    "usage: zmachine reg query ROOT KEY [NAME]\n"
    "       zmachine reg set ROOT KEY NAME TYPE DATA\n"
    "       zmachine reg delete ROOT KEY [NAME]\n"
    "       zmachine reg keys ROOT KEY\n"
    "\n"
    "ROOT is HKLM, HKCR, HKCU or HKU (or HKEY_LOCAL_MACHINE, ...); KEY is a backslash-separated\n"
    "path (\"\" for the root itself). Keys and value names compare without regard to case; the\n"
    "NAME \"\" is the key's default value.\n"
    "\n"
    "query    without NAME: the key's values and sub-keys; with NAME: the value's data alone\n"
    "set      TYPE is sz (text), dword (decimal or 0x-hex, 0 to 4294967295) or binary (hex\n"
    "         bytes, e.g. 0a1b2c); the key is created when missing\n"
    "delete   without NAME: the key with everything below it; with NAME: that value\n"
    "keys     the key's sub-keys, one a line\n"
    "\n"
    "example: zmachine reg set HKLM \"Software\\Velmora\\Zentari\\Settings\" \"Port Number\" dword 11562\n";

// The largest value four bytes hold. parse_dword parses into 64 bits first, so larger numbers can
// be caught by comparison.
constexpr std::uint64_t kMaxDword = 0xFFFFFFFFull;

// Prints one line that points at --help, and returns kExitUsage (2).
int usage_error(const std::string& message) {
  std::cerr << "zmachine reg: " << message << " (see zmachine reg --help)\n";
  return kExitUsage;
}

// The outcome of a registry call that failed: the thing was not there, or the registry said what
// went wrong.
int missing_or_failed(const platform::Status& status, const std::string& what) {
  // Only NotFound maps to kExitNotFound (1). Any other failure prints the registry's own message
  // and maps to kExitFailure (3).
  if (status.code() != platform::Status::Code::NotFound) {
    std::cerr << "zmachine reg: " << status.message() << "\n";
    return kExitFailure;
  }
  // "what" is written before " not found". When it is empty, the line has nothing before those
  // words.
  std::cerr << "zmachine reg: " << what << " not found\n";
  return kExitNotFound;
}

std::string type_name(platform::ValueType type) {
  switch (type) {
    case platform::ValueType::String: return "REG_SZ";
    case platform::ValueType::Binary: return "REG_BINARY";
    case platform::ValueType::Dword: return "REG_DWORD";
  }
  // A type outside the three named cases is shown by its number, e.g. "REG_TYPE_7".
  return "REG_TYPE_" + std::to_string(static_cast<std::uint32_t>(type));
}

std::string hex_bytes(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    // High nibble first, two lowercase digits per byte; bytes 0x0a and 0x1b give "0a1b".
    text += kHex[c >> 4];
    text += kHex[c & 0xF];
  }
  return text;
}

std::string data_text(const platform::RegistryValue& value) {
  if (value.type == platform::ValueType::String) return value.as_string();
  if (value.type == platform::ValueType::Dword) {
    // A DWORD whose data as_dword cannot read falls through and is shown as hex bytes.
    if (auto number = value.as_dword()) return std::to_string(*number);
  }
  return hex_bytes(value.data);
}

std::optional<std::uint32_t> parse_dword(const std::string& text) {
  // The prefix counts only when more text follows it. So "0x" alone is parsed as decimal, stops at
  // 'x', and is refused.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  std::uint64_t number = 0;
  auto [stop, error] = std::from_chars(begin, end, number, hex ? 16 : 10);
  // The whole text must be consumed and the value must fit 32 bits. An empty text, a sign, "12z",
  // or 4294967296 are all refused; "0x10" gives 16.
  if (begin == end || error != std::errc() || stop != end || number > kMaxDword) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

std::optional<std::string> parse_hex_bytes(const std::string& text) {
  // Every byte needs two digits, so an odd length is refused before parsing. The empty text gives
  // zero bytes.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned byte = 0;
    auto [stop, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    // from_chars must take exactly two characters, so "0g" (which stops after one) is refused.
    if (error != std::errc() || stop != text.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// Builds the value for TYPE and DATA. On failure it writes the reason to *problem, which must not
// be null, and returns nullopt.
std::optional<platform::RegistryValue> parse_value(const std::string& type, const std::string& data,
                                                   std::string* problem) {
  platform::RegistryValue value;
  if (type == "sz" || type == "REG_SZ") {
    value.type = platform::ValueType::String;
    // Text is stored with a terminating NUL after the characters.
    value.data = data + '\0';
  } else if (type == "dword" || type == "REG_DWORD") {
    std::optional<std::uint32_t> number = parse_dword(data);
    if (!number) {
      *problem = "\"" + data + "\" is not a DWORD (0 to 4294967295, decimal or 0x-hex)";
      return std::nullopt;
    }
    value.type = platform::ValueType::Dword;
    // Stored least significant byte first; 11562 (0x2D2A) becomes the bytes 2A 2D 00 00.
    for (int i = 0; i < 4; ++i) value.data += static_cast<char>((*number >> (8 * i)) & 0xFF);
  } else if (type == "binary" || type == "REG_BINARY") {
    std::optional<std::string> bytes = parse_hex_bytes(data);
    if (!bytes) {
      *problem = "\"" + data + "\" is not a string of hex bytes";
      return std::nullopt;
    }
    value.type = platform::ValueType::Binary;
    value.data = *bytes;
  } else {
    *problem = "unknown value type \"" + type + "\" (sz, dword or binary)";
    return std::nullopt;
  }
  return value;
}

// An empty key is the root itself, shown without a trailing backslash.
std::string display_path(platform::RootKey root, const std::string& key) {
  return key.empty() ? platform::root_key_name(root) : platform::root_key_name(root) + "\\" + key;
}

// The empty value name is the key's default value and is shown as "(Default)".
std::string display_value_name(const std::string& name) { return name.empty() ? "(Default)" : name; }

int query(platform::Registry& registry, platform::RootKey root, const std::string& key,
          const std::vector<std::string>& rest) {
  // With NAME, only the data is printed, so scripts can use the output directly.
  if (rest.size() == 1) {
    platform::Result<platform::RegistryValue> value = registry.get_value(root, key, rest[0]);
    if (!value) {
      return missing_or_failed(value.status(),
                               "value \"" + display_value_name(rest[0]) + "\" of " + display_path(root, key));
    }
    std::cout << data_text(*value) << "\n";
    return kExitOk;
  }
  // Existence is checked first, so a missing key reports its own path rather than a failure of the
  // listing calls.
  if (platform::Status exists = registry.key_exists(root, key); !exists) {
    return missing_or_failed(exists, "key " + display_path(root, key));
  }
  platform::Result<std::vector<std::string>> names = registry.value_names(root, key);
  if (!names) return missing_or_failed(names.status(), "");
  platform::Result<std::vector<std::string>> sub_keys = registry.sub_keys(root, key);
  if (!sub_keys) return missing_or_failed(sub_keys.status(), "");
  std::cout << display_path(root, key) << "\n";
  for (const std::string& name : *names) {
    // A value that cannot be read at this point is left out of the listing without an error.
    if (platform::Result<platform::RegistryValue> value = registry.get_value(root, key, name)) {
      std::cout << "    " << display_value_name(name) << "    " << type_name(value->type) << "    "
                << data_text(*value) << "\n";
    }
  }
  for (const std::string& sub_key : *sub_keys) {
    // Sub-keys are printed as full paths. Under the root itself, no leading backslash is added.
    std::cout << display_path(root, key.empty() ? sub_key : key + "\\" + sub_key) << "\n";
  }
  return kExitOk;
}

int set(platform::Registry& registry, platform::RootKey root, const std::string& key,
        const std::vector<std::string>& rest) {
  std::string problem;
  // rest holds NAME, TYPE and DATA. run_registry_command has already checked both their count and
  // the value.
  std::optional<platform::RegistryValue> value = parse_value(rest[1], rest[2], &problem);
  if (!value) return usage_error(problem);
  if (platform::Status written = registry.set_value(root, key, rest[0], *value); !written) {
    // Any failed write goes through missing_or_failed, so a NotFound status prints "key not found"
    // and exits with 1.
    return missing_or_failed(written, "key");
  }
  return kExitOk;
}

int remove(platform::Registry& registry, platform::RootKey root, const std::string& key,
           const std::vector<std::string>& rest) {
  // Without NAME, the key is deleted with everything below it.
  if (rest.empty()) {
    if (platform::Status deleted = registry.delete_key(root, key); !deleted) {
      return missing_or_failed(deleted, "key " + display_path(root, key));
    }
  } else if (platform::Status deleted = registry.delete_value(root, key, rest[0]); !deleted) {
    return missing_or_failed(deleted, "value \"" + display_value_name(rest[0]) + "\" of " + display_path(root, key));
  }
  return kExitOk;
}

// Prints sub-key names alone, unlike query, which prints full paths.
int keys(platform::Registry& registry, platform::RootKey root, const std::string& key,
         const std::vector<std::string>&) {
  if (platform::Status exists = registry.key_exists(root, key); !exists) {
    return missing_or_failed(exists, "key " + display_path(root, key));
  }
  platform::Result<std::vector<std::string>> names = registry.sub_keys(root, key);
  if (!names) return missing_or_failed(names.status(), "");
  for (const std::string& name : *names) std::cout << name << "\n";
  return kExitOk;
}

using Action = int (*)(platform::Registry&, platform::RootKey, const std::string&, const std::vector<std::string>&);

// One row of the sub-command table. run_registry_command checks the argument count against the row
// before it opens the registry.
struct Subcommand {
  const char* name;
  std::size_t min_rest;  // arguments after ROOT and KEY
  std::size_t max_rest;
  Action run;
};

// set takes exactly NAME, TYPE and DATA. query and delete take an optional NAME. keys takes
// nothing after KEY.
constexpr Subcommand kSubcommands[] = {
    {"query", 0, 1, query},
    {"set", 3, 3, set},
    {"delete", 0, 1, remove},
    {"keys", 0, 0, keys},
};

}  // namespace

int run_registry_command(const platform::Machine& machine, const std::vector<std::string>& args) {
  // Help is also recognised in second position, so "reg query --help" prints the usage.
  if (wants_help(args) || (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h"))) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (args.empty()) return usage_error("no sub-command given");
  for (const Subcommand& subcommand : kSubcommands) {
    if (args[0] != subcommand.name) continue;
    if (args.size() < 3) return usage_error(std::string(subcommand.name) + " needs ROOT and KEY");
    // Counts the arguments after the sub-command, ROOT and KEY; "set HKLM k n dword 5" leaves 3.
    const std::size_t rest_count = args.size() - 3;
    if (rest_count < subcommand.min_rest || rest_count > subcommand.max_rest) {
      return usage_error("wrong number of arguments for " + std::string(subcommand.name));
    }
    std::optional<platform::RootKey> root = platform::root_key_from_name(args[1]);
    if (!root) return usage_error("unknown root key \"" + args[1] + "\" (HKLM, HKCR, HKCU or HKU)");
    // A malformed value is a usage error, found before anything is opened.
    std::string problem;
    // The count check above guarantees exactly six arguments for set, so args[4] and args[5]
    // exist. A bad TYPE or DATA is thus reported before the registry is opened.
    if (args[0] == std::string("set") && !parse_value(args[4], args[5], &problem)) return usage_error(problem);
    auto registry = machine.open_registry();
    if (!registry) {
      std::cerr << "zmachine reg: " << registry.status().message() << "\n";
      return kExitFailure;
    }
    // The table's functions receive only what follows KEY.
    const std::vector<std::string> rest(args.begin() + 3, args.end());
    return subcommand.run(**registry, *root, args[2], rest);
  }
  return usage_error("unknown sub-command \"" + args[0] + "\"");
}
