/*
 * Checks the profile text format through profile_from, parse_profile and load_profile. Section
 * headers, keys, escapes and fault settings must be read into a Profile, and each kind of bad
 * input must be rejected with a "FILE:LINE: reason" message. The tests also load every shipped
 * profile from PJLSIM_PROFILE_DIR and check model_of, which pulls the model out of a device-id
 * string.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "profile.h"
#include "test_support.h"

namespace pjlsim {
namespace {

using test_support::profile_from;

// The text mixes cases and spacing on purpose: keys, category names and command headers come out
// upper-cased, and \s, \t and \x00 are expanded.
TEST(Profile, ReadsEverySectionWithEscapes) {
  const Profile profile = profile_from(R"(
# comment
[device]
name = laser-1
device_id = MFG:Velmora;CMD:PJL;MDL:Velmora T-1;
lpt_status = 0x1A
ustatus_interval_ms = 2500

[variables]
copies = 1
SERIALNUMBER = SN\s42

[info pages]
  \tA4\t100
\tLETTER=20\x00

[command set   notifyvmmaintenance = on]
DATA="0A"

[faults]
silence = yes
silent_except = info deviceid,  INFO LPTSTATUS
latency_ms = 250
split_bytes = 3
split_pause_ms = 40
garbage_bytes = 8
garbage_seed = 7
drop_after = 4
silent_after = 9
nul_bytes = lines
form_feed = false
)");
  EXPECT_EQ(profile.name, "laser-1");
  EXPECT_EQ(profile.device_id, "MFG:Velmora;CMD:PJL;MDL:Velmora T-1;");
  EXPECT_EQ(profile.lpt_status, 0x1A);
  EXPECT_EQ(profile.ustatus_interval_ms, 2500);
  // The variable key "copies" is stored as COPIES, and \s in a value becomes a space.
  EXPECT_EQ(profile.variables.at("COPIES"), "1");
  EXPECT_EQ(profile.variables.at("SERIALNUMBER"), "SN 42");
  // Leading spaces are trimmed before the escapes are expanded, so the escaped tabs survive; the
  // NUL needs the explicit length 11 to stay in the string.
  EXPECT_EQ(profile.info.at("PAGES"), (std::vector<std::string>{"\tA4\t100", std::string("\tLETTER=20\0", 11)}));
  // Runs of spaces in the header collapse to one, and the spaces around = disappear.
  EXPECT_EQ(profile.commands.at("SET NOTIFYVMMAINTENANCE=ON"), std::vector<std::string>{"DATA=\"0A\""});
  const Faults& f = profile.faults;
  EXPECT_TRUE(f.silence);
  // silent_except is a comma-separated list whose items are trimmed and upper-cased.
  EXPECT_EQ(f.silent_except, (std::vector<std::string>{"INFO DEVICEID", "INFO LPTSTATUS"}));
  EXPECT_EQ(f.latency_ms, 250);
  EXPECT_EQ(f.split_bytes, 3u);
  EXPECT_EQ(f.split_pause_ms, 40);
  EXPECT_EQ(f.garbage_bytes, 8u);
  EXPECT_EQ(f.garbage_seed, 7u);
  EXPECT_EQ(f.drop_after, 4);
  EXPECT_EQ(f.silent_after, 9);
  // The word "lines" maps to NulBytes::AfterLines.
  EXPECT_EQ(f.nul_bytes, NulBytes::AfterLines);
  EXPECT_FALSE(f.form_feed);
}

TEST(Profile, NameDefaultsToTheGivenOne) {
  std::string error;
  // The third argument is the fallback name, used when [device] has no name key.
  auto profile = parse_profile("[device]\ndevice_id = MFG:X;\n", "x.profile", "from-file", &error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(profile->name, "from-file");
}

struct BadProfile {
  const char* text;
  const char* message;  // what the error must say, after "test.profile:LINE: "
};

class BadProfiles : public ::testing::TestWithParam<BadProfile> {};

TEST_P(BadProfiles, AreRejectedWithFileLineAndReason) {
  std::string error;
  EXPECT_FALSE(parse_profile(GetParam().text, "test.profile", "test", &error));
  // The message starts with the path given to parse_profile, then the line number counted from 1,
  // which points at the offending line.
  EXPECT_EQ(error, std::string("test.profile:") + GetParam().message);
}

// Duplicate checks ignore case: [info STATUS] and [info status] collide, as do COPIES and copies,
// and the message names the key upper-cased.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProfiles,
    ::testing::Values(
        BadProfile{"COPIES = 1\n", "1: a line outside any section"},
        BadProfile{"[device\n", "1: a section header must end with ]"},
        BadProfile{"[printer]\n", "1: unknown section [printer] (known: device, variables, info NAME, command TEXT, faults)"},
        BadProfile{"[info]\n", "1: [INFO ...] needs a category"},
        BadProfile{"[info STATUS]\nA\n[info status]\n", "3: section [info status] appears twice"},
        BadProfile{"[device]\nname\n", "2: expected \"key = value\""},
        BadProfile{"[device]\ncolour = red\n",
                   "2: unknown key COLOUR in [device] (known: name, device_id, lpt_status, ustatus_interval_ms)"},
        BadProfile{"[device]\nname = two words\n", "2: name must be one word"},
        BadProfile{"[device]\nlpt_status = 0x100\n", "2: lpt_status must be a byte (0-255 or 0x00-0xFF)"},
        BadProfile{"[device]\nname = a\nname = b\n", "3: NAME is given twice"},
        BadProfile{"[variables]\nCOPIES = 1\ncopies = 2\n", "3: variable COPIES is given twice"},
        BadProfile{"[faults]\nlatency_ms = -5\n", "2: latency_ms must be a whole number from 0 to 600000"},
        BadProfile{"[faults]\nsplit_bytes = lots\n", "2: split_bytes must be a whole number from 0 to 65536"},
        BadProfile{"[faults]\nsilence = maybe\n", "2: silence must be true or false"},
        BadProfile{"[faults]\nnul_bytes = some\n", "2: nul_bytes must be off, lines or end"},
        BadProfile{"[faults]\nvalue_break = tab\n", "2: value_break must be off, crlf, cr or lf"},
        BadProfile{"[faults]\npadding_bytes = 2000000\n", "2: padding_bytes must be a whole number from 0 to 1048576"},
        BadProfile{"[info X]\nA\\qB\n", "2: unknown escape \\q"},
        BadProfile{"[info X]\n\\x4\n", "2: \\x needs two hex digits"},
        BadProfile{"[variables]\nA = B\\\n", "2: a backslash ends the text (write \\\\ for a backslash)"}));

TEST(Profile, MissingFileIsAnError) {
  std::string error;
  EXPECT_FALSE(load_profile("/nonexistent/dir/x.profile", &error));
  EXPECT_EQ(error, "/nonexistent/dir/x.profile: cannot read the profile");
}

TEST(Profile, ShippedProfilesLoadUnderTheirFileNames) {
  // The name of each loaded profile must equal its file name without the .profile suffix.
  for (const char* name : {"mono-laser", "colour-laser", "ink", "other-maker", "silent"}) {
    std::string error;
    auto profile = load_profile(std::string(PJLSIM_PROFILE_DIR) + "/" + name + ".profile", &error);
    ASSERT_TRUE(profile) << error;
    EXPECT_EQ(profile->name, name);
  }
}

TEST(Profile, ModelComesFromTheMdlField) {
  // model_of also accepts a MODEL key and returns an empty string when no model key is present.
  EXPECT_EQ(model_of("MFG:Velmora;CMD:PJL;MDL:Velmora LX-4200 Series;CLS:PRINTER;"), "Velmora LX-4200 Series");
  EXPECT_EQ(model_of("MANUFACTURER:Q;MODEL:PageLine 6;"), "PageLine 6");
  EXPECT_EQ(model_of("MFG:Velmora;CMD:PJL;"), "");
}

}  // namespace
}  // namespace pjlsim
