/*
 * Tests the profile-file reader and writer in platform::ini. It covers lookups that ignore case
 * and surrounding blanks, quoting, defaults, buffer limits, the NUL-separated section layout,
 * rewrites that keep untouched lines and turn line ends into CRLF, refused writes, deletions, and
 * whole-document transactions. IniTest gives each test a fresh folder with a Dovrin.ini path in
 * it. put and bytes write and read the raw file, and read wraps read_string with a fixed default
 * and a sentinel output. The last tests start helper programs to write concurrently or be killed
 * mid-write, and check that readers only ever see whole versions of the file.
 */
#include "platform/ini.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace fs = platform::fs;
namespace ini = platform::ini;
using namespace std::string_literals;

namespace {

class IniTest : public ::testing::Test {
 protected:
  // Writes the raw bytes, so each test starts from an exact file content.
  void put(const std::string& bytes) { ASSERT_TRUE(fs::write_file_atomic(path, bytes)); }
  // A file that cannot be read shows as "<missing>", so a vanished file fails a comparison instead
  // of passing as empty text.
  std::string bytes() { return fs::read_file(path).value_or("<missing>"); }
  std::string read(const std::string& section, const std::string& key, std::size_t size = platform::kProfileBufferSize) {
    // The sentinel shows whether read_string wrote to out at all. When it did, the returned count
    // must equal the length stored.
    std::string out = "<untouched>";
    // The default has two trailing blanks, so the tests can see that they are trimmed.
    std::size_t n = ini::read_string(path, section, key, "dflt  ", out, size);
    if (out != "<untouched>") {
      EXPECT_EQ(n, out.size());
    }
    return out;
  }

  fs::TempDirectory dir{"ini-test"};
  std::string path = dir.path() + "/Dovrin.ini";
};

// Sections and keys of a realistic file with the irregularities that occur in hand-edited ones.
const std::string kSample =
    "[Mailer]\r\n"
    "Server = smtp.example \r\n"
    "Quoted=\"  padded  \"\r\n"
    "OneQuote=\"abc\r\n"
    "Empty=\r\n"
    "EmptyQuotes=\"\"\r\n"
    "Email Address=mailer@example\r\n"
    "\r\n"
    "[REPORT]\n"  // LF only from here on
    "email address=report@example\n"
    "\tSubject\t=\tMonthly = yes\n"
    "dup=first\n"
    "DUP=second\n"
    "; Comment=3\n"
    "no equals sign here\n"
    "=orphan\n"
    "[broken header\n"
    "hidden=1\n"
    "[ Spaced ]   \r\n"
    "k=v\r\n";

TEST_F(IniTest, ReadingFollowsTheProfileConventions) {
  put(kSample);
  struct Case {
    std::string section, key;
    std::size_t buffer_size;
    std::string expected;
  } cases[] = {
      {"Mailer", "Server", 2048, "smtp.example"},
      {"MAILER", "server", 2048, "smtp.example"},
      {" mailer ", " SERVER ", 2048, "smtp.example"},
      {"Mailer", "Quoted", 2048, "  padded  "},
      {"Mailer", "OneQuote", 2048, "\"abc"},
      {"Mailer", "Empty", 2048, ""},
      {"Mailer", "EmptyQuotes", 2048, ""},  // the quotes come off even with nothing between them
      {"Mailer", "Missing", 2048, "dflt"},  // the default loses its trailing blanks
      {"Nowhere", "Server", 2048, "dflt"},
      {"Mailer", "Email Address", 2048, "mailer@example"},
      {"Report", "EMAIL ADDRESS", 2048, "report@example"},
      {"report", "subject", 2048, "Monthly = yes"},
      {"Report", "dup", 2048, "first"},
      {"Report", "; Comment", 2048, "dflt"},
      {"Report", "no equals sign here", 2048, "dflt"},
      {"Report", "hidden", 2048, "dflt"},  // below a header without ']': in no section
      {"broken header", "hidden", 2048, "dflt"},
      {"spaced", "K", 2048, "v"},
      {"Mailer", "Server", 4, "smt"},
      {"Mailer", "Server", 1, ""},
      {"Mailer", "Server", 0, ""},
  };
  // Blanks and tabs around names and values are trimmed, names match without case, one pair of
  // enclosing quotes comes off but a lone opening quote stays, the first of duplicate keys wins,
  // and a line splits at its first '=' only. Lines starting with ';' or without '=' hold no key,
  // and keys under a header missing ']' belong to no section. buffer_size counts the closing NUL:
  // 4 gives three characters, while 1 and 0 give none.
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.section, c.key, c.buffer_size), c.expected) << "[" << c.section << "] " << c.key;
  }
  // An empty section or key name leaves out untouched instead of giving the default.
  EXPECT_EQ(read("", "Server"), "<untouched>");
  EXPECT_EQ(read("Mailer", ""), "<untouched>");
}

TEST_F(IniTest, MissingFileReadsAsAbsent) {
  // A missing file reads as the default and as empty lists, and reading never creates the file.
  EXPECT_EQ(read("Mailer", "Server"), "dflt");
  std::string out;
  EXPECT_EQ(ini::read_section(path, "Mailer", out), 0u);
  EXPECT_TRUE(ini::key_names(path, "Mailer").empty());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(IniTest, WriteCreatesFileSectionAndKeyWithCrLfLines) {
  // The file is created under the spelling given, dovrin.ini, with '\' accepted as a separator and
  // every line ending in CRLF.
  EXPECT_TRUE(ini::write_string(dir.path() + "\\dovrin.ini", "Mailer", "Server", "smtp"));
  EXPECT_EQ(bytes(), "[Mailer]\r\nServer=smtp\r\n");
  EXPECT_EQ(fs::list_directory(dir.path()), std::vector<std::string>{"dovrin.ini"});
  // Another case of the name is the same file.
  EXPECT_TRUE(ini::write_string(dir.path() + "/DOVRIN.INI", "Report", "Subject", "Monthly"));
  EXPECT_EQ(fs::list_directory(dir.path()), std::vector<std::string>{"dovrin.ini"});
  // A new section is separated from the one before it by a blank line.
  EXPECT_EQ(fs::read_file(dir.path() + "/dovrin.ini"), "[Mailer]\r\nServer=smtp\r\n\r\n[Report]\r\nSubject=Monthly\r\n");
}

TEST_F(IniTest, WriteReplacesInPlaceAndAddsNewKeysAtTheEndOfTheirSection) {
  put("; settings\r\n[A]\r\nx = 1\r\ny=2\r\n\r\n[B]\nz=3\n");
  struct Step {
    std::string section, key, value, expected;
  } steps[] = {
      {"a", "X", "9", "; settings\r\n[A]\r\nx=9\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"},
      {"A", "new", " spaced ", "; settings\r\n[A]\r\nx=9\r\ny=2\r\nnew= spaced \r\n\r\n[B]\r\nz=3\r\n"},
      {"b", "Z", "", "; settings\r\n[A]\r\nx=9\r\ny=2\r\nnew= spaced \r\n\r\n[B]\r\nz=\r\n"},
      {" C ", " k ", "v", "; settings\r\n[A]\r\nx=9\r\ny=2\r\nnew= spaced \r\n\r\n[B]\r\nz=\r\n\r\n[C]\r\nk=v\r\n"},
  };
  // Each step builds on the file the previous step left. Replacing a value rewrites only that
  // line, keeps the original key spelling and drops the blanks around '='. A new key goes after
  // the last key line of its section, before the blank line. Section and key names are trimmed
  // before use, and the LF lines of [B] come back as CRLF.
  for (const Step& s : steps) {
    EXPECT_TRUE(ini::write_string(path, s.section, s.key, s.value));
    EXPECT_EQ(bytes(), s.expected) << "[" << s.section << "] " << s.key;
  }
  // Values are written with their blanks, but the reader trims them, so " spaced " reads as
  // "spaced".
  EXPECT_EQ(read("a", "NEW"), "spaced");
}

TEST_F(IniTest, WritesThatWouldCorruptTheFileAreRefused) {
  put("[A]\r\nx=1\r\n");
  struct Case {
    std::string section, key, value;
  } cases[] = {
      {"", "x", "v"},           {"A", "", "v"},          {"  ", "x", "v"},          {"A", " ", "v"},
      {"A", "x", "two\nlines"}, {"A", "x", "cr\rvalue"}, {"A", "x", "nul\0"s},       {"A", "k=y", "v"},
      {"A]", "x", "v"},         {"A\n[B", "x", "v"},     {"A", "x\r\n[Evil]", "v"}, {"A", "[B]", "v"},
      {"A", " ;x", "v"},
  };
  // Each case either names nothing (empty or blank names) or would break the line structure: a
  // line break or NUL in any part, '=' in a key, ']' or a line break in a section, or a key that
  // reads back as a header or comment once trimmed.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ini::write_string(path, c.section, c.key, c.value)) << c.section << "/" << c.key;
    std::string message = testing::internal::GetCapturedStderr();
    // When both names are non-empty, exactly one line must be printed: the first '\n' is the last
    // character.
    if (!c.section.empty() && !c.key.empty()) {
      EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    }
  }
  // No refused write changed the file.
  EXPECT_EQ(bytes(), "[A]\r\nx=1\r\n");
}

// The failure comes back as one line naming the file; the platform itself prints nothing.
TEST_F(IniTest, UnwritablePathFailsWithAOneLineReason) {
  // The second target is the temporary folder itself, which exists but cannot be written as a
  // file.
  for (const std::string& target : {dir.path() + "/no/such/folder/x.ini", dir.path()}) {
    testing::internal::CaptureStderr();
    const platform::Status status = ini::write_string(target, "A", "x", "1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << target;
    EXPECT_FALSE(status.ok()) << target;
    EXPECT_THAT(status.message(), ::testing::HasSubstr(target));
    EXPECT_EQ(status.message().find('\n'), std::string::npos) << status.message();
  }
}

TEST_F(IniTest, SectionReadUsesTheNulSeparatedLayoutAndIsCut) {
  put("[S]\r\na = 1\r\nb=\"q\"\r\nA=shadowed\r\n; note\r\n[T]\r\n[U]\r\nc=3\r\n");
  struct Case {
    std::string section;
    std::size_t buffer_size;
    std::string expected;
    std::size_t length;
  } cases[] = {
      {"s", 2048, "a=1\0b=\"q\"\0\0"s, 10},
      {"S", 11, "a=1\0b=\"q\"\0\0"s, 10},
      {"S", 10, "a=1\0b=\"q\0\0"s, 8},
      {"S", 2, "\0\0"s, 0},
      {"T", 2048, "\0\0"s, 0},
      {"missing", 2048, "\0\0"s, 0},
      {"", 2048, "\0\0"s, 0},
  };
  // Each key comes out as key=value with blanks trimmed and quotes kept, followed by a NUL, and
  // the list ends with one more NUL. The duplicate A and the comment are left out. The returned
  // length excludes the final pair of NULs. With size 10 the text is cut to 8 characters,
  // 'a=1\0b="q', so both closing NULs still fit; with size 2 only the two NULs are left.
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(ini::read_section(path, c.section, out, c.buffer_size), c.length) << c.section << c.buffer_size;
    EXPECT_EQ(out, c.expected) << c.section << c.buffer_size;
    EXPECT_LE(out.size(), c.buffer_size);
  }
  // key_names lists the same keys without the duplicate, and section_lines gives the raw key lines
  // with their blanks but without comments.
  EXPECT_EQ(ini::key_names(path, "s"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ini::section_lines(path, "S"), (std::vector<std::string>{"a = 1", "b=\"q\""}));
}

TEST_F(IniTest, DeletingSectionsAndKeys) {
  put("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nY=3\r\n\r\n[a]\r\nz=4\r\n[C]\r\nw=5\r\n");
  // Every line whose key matches without case is removed, here both y=2 and Y=3, and the blank
  // line that ends [B] stays.
  EXPECT_TRUE(ini::delete_key(path, "b", "Y"));
  EXPECT_EQ(bytes(), "[A]\r\nx=1\r\n\r\n[B]\r\n\r\n[a]\r\nz=4\r\n[C]\r\nw=5\r\n");
  // Both [A] and [a] go, each with every line up to the next header, including the blank line
  // after [A].
  EXPECT_TRUE(ini::delete_section(path, "A"));  // every occurrence
  EXPECT_EQ(bytes(), "[B]\r\n\r\n[C]\r\nw=5\r\n");
  // Deleting something absent succeeds and changes nothing; only an empty section name is refused.
  EXPECT_TRUE(ini::delete_section(path, "missing"));
  EXPECT_TRUE(ini::delete_key(path, "C", "missing"));
  EXPECT_EQ(read("C", "w"), "5");
  EXPECT_FALSE(ini::delete_section(path, ""));

  const std::string absent = dir.path() + "/absent.ini";
  // On a missing file, or on one in a missing folder, deletions succeed without creating anything.
  EXPECT_TRUE(ini::delete_section(absent, "A"));
  EXPECT_TRUE(ini::delete_key(dir.path() + "/no/folder.ini", "A", "x"));
  EXPECT_FALSE(fs::exists(absent));
}

TEST_F(IniTest, ValuesAreCutToTheReadLimit) {
  const std::string long_value(5000, 'v');
  // The value is longer than the read limit, so it is stored whole but read back cut.
  ASSERT_TRUE(ini::write_string(path, "S", "long", long_value));
  ASSERT_TRUE(ini::write_string(path, "S", "after", "ok"));
  // One place is kept for the closing NUL, so kProfileBufferSize - 1 characters come back.
  EXPECT_EQ(read("S", "long"), long_value.substr(0, platform::kProfileBufferSize - 1));
  // The key after the long line is still found, so cutting limits only what is returned, not how
  // the file is parsed.
  EXPECT_EQ(read("S", "after"), "ok");
  std::string out;
  // The section text fills the whole buffer: kProfileBufferSize - 2 characters, then the two
  // closing NULs.
  EXPECT_EQ(ini::read_section(path, "S", out), platform::kProfileBufferSize - 2);
  EXPECT_EQ(out.size(), platform::kProfileBufferSize);
  EXPECT_EQ(out.substr(out.size() - 2), "\0\0"s);
  EXPECT_EQ(out.substr(0, 5), "long=");
}

TEST_F(IniTest, MalformedAndBinaryTextIsReadSafelyAndKeptOnRewrite) {
  std::string garbage;
  // The fixed seed makes the same bytes on every run, so a failure repeats.
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage += static_cast<char>(state >> 16);
  }
  const std::string long_line(300000, 'x');  // no line break for a long way
  // The file mixes random bytes, a 300000-character line, a value with an embedded NUL, and a
  // final header without ']' followed by a key that has no line break.
  const std::string original = garbage + "\n" + long_line + "\n[Good]\r\nkey=va\0lue\r\n"s + "[Open\r\nk2";
  put(original);
  EXPECT_EQ(read("Good", "key"), "va");  // a NUL ends what a reader sees of the line
  // k2 sits under a header missing ']' and has no '=', so it is not found.
  EXPECT_EQ(read("Open", "k2"), "dflt");
  // The rewrite must keep every byte it does not change: the long line, the NUL inside the value,
  // and the unterminated tail.
  EXPECT_TRUE(ini::write_string(path, "Good", "new", "1"));
  EXPECT_EQ(read("Good", "new"), "1");
  EXPECT_EQ(read("Good", "key"), "va");
  const std::string after = bytes();
  EXPECT_NE(after.find(long_line), std::string::npos);
  EXPECT_NE(after.find("key=va\0lue\r\nnew=1\r\n"s), std::string::npos);
  // The tail only gains a CRLF; the broken header and k2 are left as they were.
  EXPECT_EQ(after.substr(after.size() - 11), "[Open\r\nk2\r\n");
}

TEST_F(IniTest, ByteOrderMarkBeforeTheFirstSectionIsIgnored) {
  // The UTF-8 byte order mark before the first header must not become part of the section name.
  put("\xEF\xBB\xBF[Head]\r\nk=v\r\n");
  EXPECT_EQ(read("head", "k"), "v");
}

// Read-modify-write of the whole document under one lock: writers that each add one to a counter
// at the same time lose none of their additions, and what a change leaves alone stays as it was.
TEST_F(IniTest, TransactionsOnTheWholeDocumentLoseNoChange) {
  // The comment line and the blanks around '=' in [Other] must survive every rewrite byte for
  // byte.
  put("; kept\r\n[Count]\r\nValue=0\r\n[Other]\r\nx = 1\r\n");
  constexpr int kWriters = 4;
  constexpr int kEach = 40;
  std::vector<std::thread> writers;
  // Four threads add 40 each, so any lost update leaves Value below 160.
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        const platform::Status status = ini::transact(path, [](ini::Document& document) {
          // Lookups and set ignore case, so "count"/"value" reaches the entry spelled Count/Value,
          // and the file keeps the spelling Value.
          const int value = std::stoi(document.value("Count", "Value").value_or("0"));
          // The callback's return value decides whether the changed document is written back.
          return document.set("count", "value", std::to_string(value + 1)).ok();
        });
        EXPECT_TRUE(status.ok()) << status.message();
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(bytes(), "; kept\r\n[Count]\r\nValue=" + std::to_string(kWriters * kEach) + "\r\n[Other]\r\nx = 1\r\n");

  // A change that gives up, or a refused value, leaves the file untouched.
  const std::string before = bytes();
  // Returning false discards the erase, and transact still reports success.
  EXPECT_TRUE(ini::transact(path, [](ini::Document& document) {
    document.erase_section("Other");
    return false;
  }).ok());
  // set refuses a value with a line break, so the callback returns false and nothing is written.
  EXPECT_TRUE(ini::transact(path, [](ini::Document& document) {
    return document.set("Count", "Value", "two\nlines").ok();
  }).ok());
  EXPECT_EQ(bytes(), before);
}

// A reader of the whole document sees the sections a name lookup can find: each name once, in
// file order, the first spelling kept; a header without ']' names nothing.
TEST_F(IniTest, WholeDocumentReaderListsTheSectionsThatCanBeFound) {
  put("; [Comment]\r\n[Ports]\r\nLPT1:=a\r\n[Printer One]\r\nPort=LPT1:\r\n[broken\r\nx=1\r\n"
      "  [ports]  \r\nLPT2:=b\r\n[ Printer Two ]\r\n");
  auto document = ini::read_document(path);
  ASSERT_TRUE(document.ok()) << document.status().message();
  // The commented header and the header missing ']' name no section. The indented '[ports]'
  // repeats Ports in another case, so it is not listed again, and ' Printer Two ' is trimmed.
  EXPECT_EQ(document->section_names(), (std::vector<std::string>{"Ports", "Printer One", "Printer Two"}));
  // Only LPT1: is listed, so the keys under the repeated [ports] header are not merged into the
  // first one.
  EXPECT_EQ(document->key_names("PORTS"), std::vector<std::string>{"LPT1:"});
  EXPECT_EQ(document->value("printer one", "port"), "LPT1:");

  // A missing file reads as an empty document, not as an error.
  auto missing = ini::read_document(path + ".absent");
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing->section_names().empty());

  const std::string folder = path + ".folder";
  ASSERT_TRUE(platform::fs::make_directories(folder));
  auto unreadable = ini::read_document(folder);
  ASSERT_FALSE(unreadable.ok()) << "a file that cannot be read is not taken as empty";
  EXPECT_NE(unreadable.status().message().find(folder), std::string::npos);
}

// Builds the path of a helper program in the ZENTARI_TEST_HELPERS folder.
std::string helper(const std::string& name) { return std::string(ZENTARI_TEST_HELPERS) + "/" + name; }

TEST_F(IniTest, TwoProcessesWritingDifferentKeysLoseNone) {
  constexpr int kWrites = 150;
  // Each writer is waited for on a thread of its own, so both run at the same time.
  std::vector<std::optional<platform::Result<platform::ProcessOutcome>>> writers(2);
  std::vector<std::thread> waiters;
  const char* prefixes[] = {"first", "second"};
  for (int w = 0; w < 2; ++w) {
    waiters.emplace_back([&, w] {
      platform::StartOptions options;
      options.wait = platform::WaitMode::UntilExit;
      options.timeout_ms = 120000;
      // Both paths are quoted so that blanks in them survive command-line splitting; each wait is
      // capped at 120000 ms.
      writers[w] = platform::start_process("\"" + helper("ini_key_writer") + "\" \"" + path + "\" Shared " +
                                               prefixes[w] + " " + std::to_string(kWrites),
                                           options, platform::system_clock());
    });
  }
  for (std::thread& waiter : waiters) waiter.join();
  for (const auto& writer : writers) {
    // A slot is empty only if its thread never stored a result; the failure message comes from the
    // start result.
    ASSERT_TRUE(writer && *writer) << (writer ? writer->status().message() : "not run");
    ASSERT_TRUE((*writer)->finished);
    EXPECT_EQ((*writer)->exit_code, 0) << "a write failed";
  }
  std::vector<std::string> names = ini::key_names(path, "Shared");
  // Both writers used one section, so 2 × 150 = 300 keys means neither write overwrote the other's
  // additions.
  EXPECT_EQ(names.size(), 2u * kWrites);
  for (const char* prefix : {"first", "second"}) {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_EQ(read("Shared", prefix + std::to_string(i)), "value-" + std::to_string(i)) << prefix << i;
    }
  }
}

// Whatever a reader sees while a writer rewrites the file over and over is a whole version: an
// in-place rewrite would show a cut or mixed file to some of these reads every time.
TEST_F(IniTest, AReaderPollingDuringRewritesSeesOnlyWholeFiles) {
  // Each version is 64 KiB, so a write that was not replaced in one step could be caught half
  // done.
  constexpr std::size_t kValueSize = 64 * 1024;
  // Reads go on until the writer has replaced the file a few times (each version has its own
  // letter); the cap only ends a run whose writer stalled.
  constexpr std::size_t kVersionsToSee = 4;
  constexpr int kMaxReads = 30000;
  // Default options are used, and the helper is later stopped through its pid, so it keeps
  // rewriting while the reads run.
  const auto writer = platform::start_process(
      "\"" + helper("ini_value_rewriter") + "\" \"" + path + "\" " + std::to_string(kValueSize), {},
      platform::system_clock());
  ASSERT_TRUE(writer) << writer.status().message();
  // Waits up to 2000 × 5 ms for the first version to appear.
  for (int i = 0; i < 2000 && !fs::exists(path); ++i) platform::system_clock().sleep_ms(5);
  const std::string head = "[Data]\r\nValue=";
  std::set<char> letters_seen;
  for (int read = 0; read < kMaxReads && letters_seen.size() < kVersionsToSee; ++read) {
    const std::string file = bytes();
    ASSERT_GT(file.size(), head.size()) << "read " << read;
    // The letter right after "Value=" tells which version this read caught.
    const char letter = file[head.size()];
    const std::string without_mark = head + std::string(kValueSize, letter) + "\r\n";
    // A file seen between the two writes of a round lacks Complete=yes, so both forms count as
    // whole versions.
    ASSERT_TRUE(file == without_mark || file == without_mark + "Complete=yes\r\n")
        << "read " << read << " saw a cut or mixed file of " << file.size() << " bytes";
    letters_seen.insert(letter);
    // A 1 ms pause every 16 reads leaves the writer time to produce new versions.
    if (read % 16 == 15) platform::system_clock().sleep_ms(1);
  }
  EXPECT_TRUE(platform::terminate_process(writer->pid, 2000, platform::system_clock()).ok());
  EXPECT_EQ(letters_seen.size(), kVersionsToSee) << "the writer rewrote the file while it was read";
}

TEST_F(IniTest, AWriterKilledMidWriteLeavesTheOldOrTheNewFile) {
  constexpr std::size_t kValueSize = 256 * 1024;
  // Different delays make the kill land at different points in a write.
  for (int delay_ms : {15, 40, 90, 160}) {
    platform::StartOptions options;
    const auto writer = platform::start_process(
        "\"" + helper("ini_value_rewriter") + "\" \"" + path + "\" " + std::to_string(kValueSize), options,
        platform::system_clock());
    ASSERT_TRUE(writer) << writer.status().message();
    for (int i = 0; i < 2000 && !fs::exists(path); ++i) platform::system_clock().sleep_ms(5);
    platform::system_clock().sleep_ms(delay_ms);
    // Ended at once, with no chance to finish the write it is in.
    const platform::Status ended = platform::terminate_process(writer->pid, 0, platform::system_clock());
    ASSERT_TRUE(ended.ok()) << ended.message();
    // Dead once collected: nothing can be renamed into place after that.
    for (int i = 0; i < 500 && platform::process_exists(writer->pid); ++i) platform::system_clock().sleep_ms(10);

    // Every version the writer ever produced is one of these, for some letter.
    const std::string file = bytes();
    ASSERT_GT(file.size(), 16u);
    // The first letter of the value selects the version to compare against.
    const char letter = file[std::string("[Data]\r\nValue=").size()];
    const std::string value(kValueSize, letter);
    const std::string without_mark = "[Data]\r\nValue=" + value + "\r\n";
    const std::string complete = without_mark + "Complete=yes\r\n";
    // Any size or content other than these two forms means a partial write reached the file.
    EXPECT_TRUE(file == complete || file == without_mark) << "cut file of " << file.size() << " bytes after "
                                                          << delay_ms << " ms";
    // Removing the file makes the next round's existence wait see only the new writer's first
    // version.
    fs::remove_file(path);
  }
}

}  // namespace
