#pragma once
// The notification state file "zentarinotif.dat": per printer ever seen, its saved replace counts
// and, per error group, when the current occurrence was seen or mailed and whether a mail went out.
#include <string>
#include <string_view>
#include <vector>

#include "device_records.h"

namespace dovrin {

inline constexpr const char* kStateFile = "zentarinotif.dat";
inline constexpr int kStateFileVersion = 1;

enum class StateReadResult { Ok, CannotOpen, NotAStateFile, VersionError };

// The printers of a state file's text. `version` receives the version read (for the trace).
StateReadResult ParseStateFile(std::string_view text, std::vector<NotifiedDevice>& devices, double& version);
// The file's text (CR LF line ends) for these printers, as they are now.
std::string FormatStateFile(const std::vector<NotifiedDevice>& devices);

}  // namespace dovrin
