// What the monitor reads out of spooler statuses and device IDs: the printer chosen for a port,
// the model and model word, PJL capability and the port-flag names of a port line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery.h"

namespace orvek {
namespace {

struct ChoiceCase {
  const char* name;
  std::vector<PrinterCandidate> printers;
  int chosen;
};

class PrinterChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PrinterChoice, PicksThePrinterOfThePort) {
  EXPECT_EQ(choose_printer("USB001", GetParam().printers), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Tiers, PrinterChoice,
    ::testing::Values(
        ChoiceCase{"HealthyAfterPaused", {{"USB001", 0x1}, {"USB001", 0x0}}, 1},
        ChoiceCase{"FirstHealthyWins", {{"USB001", 0x0}, {"USB001", 0x0}}, 0},
        ChoiceCase{"ErrorBeatsPaused", {{"USB001", 0x1}, {"USB001", 0x2}}, 1},
        ChoiceCase{"ErrorBeatsPausedEitherOrder", {{"USB001", 0x2}, {"USB001", 0x1}}, 0},
        ChoiceCase{"ErrorBeatsPendingDeletion", {{"USB001", 0x4}, {"USB001", 0x80}}, 1},
        ChoiceCase{"LastTroubledWins", {{"USB001", 0x2}, {"USB001", 0x80}, {"USB001", 0x1}}, 1},
        ChoiceCase{"LastPausedWins", {{"USB001", 0x1}, {"USB001", 0x4}}, 1},
        // Printing (0x400) is outside the mask: taken at once, before a healthy one after it.
        ChoiceCase{"PrintingTakenAtOnce", {{"USB001", 0x400}, {"USB001", 0x0}}, 0},
        ChoiceCase{"PausedAndErrorIsPausedTier", {{"USB001", 0x3}, {"USB001", 0x1}}, 1},
        ChoiceCase{"PortComparedWithoutCase", {{"LPT1:", 0x0}, {"usb001", 0x2}}, 1},
        ChoiceCase{"OtherPortsIgnored", {{"LPT1:", 0x0}, {"USB0011", 0x0}}, -1},
        ChoiceCase{"NoPrinters", {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeviceIdCase {
  const char* id;
  const char* model;
  const char* word;
  bool pjl;
};

class DeviceIdReading : public ::testing::TestWithParam<DeviceIdCase> {};

TEST_P(DeviceIdReading, ModelWordAndPjl) {
  const DeviceIdCase& c = GetParam();
  EXPECT_EQ(model_from_device_id(c.id), c.model) << c.id;
  EXPECT_EQ(model_word(c.id), c.word) << c.id;
  EXPECT_EQ(pjl_capable(c.id), c.pjl) << c.id;
}

INSTANTIATE_TEST_SUITE_P(
    Ids, DeviceIdReading,
    ::testing::Values(DeviceIdCase{"MFG:X;CMD:PJL,PCL;MDL:Laser 1234 Series;", "Laser 1234 Series", "Laser", true},
                      // The model key must follow a semicolon; the model word does not care.
                      DeviceIdCase{"MDL:ABC;CMD:PCL;", "", "ABC", false},
                      DeviceIdCase{"MFG:X;MODEL:Foo Bar;CMD:PJL", "Foo Bar", "Printer", true},
                      DeviceIdCase{"MFG:X;mdl:low case;", "low case", "Printer", false},
                      // The first spelling in the search order wins, not the first in the text.
                      DeviceIdCase{"MFG:X;Model:First;MDL:Second;", "Second", "Second", false},
                      DeviceIdCase{"MFG:X;MDL:Open End", "Open End", "Open", false},
                      DeviceIdCase{"MFG:X;MDL:A:B;", "A", "A:B", false},
                      DeviceIdCase{"MFG:X;CMD:pjl;", "", "Printer", false},
                      DeviceIdCase{"", "", "Printer", false}));

TEST(DeviceIdReading, LongModelsAreCutTo259Characters) {
  const std::string model(400, 'M');
  EXPECT_EQ(model_from_device_id("MFG:X;MDL:" + model + ";"), model.substr(0, 259));
  EXPECT_EQ(model_word("MFG:X;MDL:" + model), model.substr(0, 259));
}

struct FlagNameCase {
  std::uint32_t flags;
  const char* names;
};

class PortFlagNames : public ::testing::TestWithParam<FlagNameCase> {};

TEST_P(PortFlagNames, EachSetBitInOrder) { EXPECT_EQ(port_flag_names(GetParam().flags), GetParam().names); }

INSTANTIATE_TEST_SUITE_P(
    Flags, PortFlagNames,
    ::testing::Values(FlagNameCase{0x0, "UNKNOWNERR "}, FlagNameCase{0x1, "AVAILABLE "},
                      FlagNameCase{0x100, "NotLOCAL "}, FlagNameCase{0x1000, "LPTBUSY "},
                      FlagNameCase{0x2000, "LPTFAULT "}, FlagNameCase{0x4000, "LPTPERR "},
                      FlagNameCase{0x8000, "LPTNSELSCT "}, FlagNameCase{0x10000, "NotRESPONSE "},
                      FlagNameCase{0x100000, "InUSE "}, FlagNameCase{0x200000, "JOBEXISTS "},
                      FlagNameCase{0x400000, "PAUSED "}, FlagNameCase{0x800000, "OFFLINE "},
                      // AVAILABLE is named only when it stands alone.
                      FlagNameCase{0x200001, "JOBEXISTS "}, FlagNameCase{0xC00001, "PAUSED OFFLINE "},
                      FlagNameCase{0xA000, "LPTFAULT LPTNSELSCT "},
                      FlagNameCase{0x10E000 | 0x100, "NotLOCAL LPTFAULT LPTPERR LPTNSELSCT InUSE "}));

}  // namespace
}  // namespace orvek
