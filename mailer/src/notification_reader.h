#pragma once
// The notification reader: ".\notification.dat" into one NotifiedDevice per printer, holding
// what the notification engine decides on.
#include <string>
#include <string_view>
#include <vector>

#include "device_records.h"

namespace dovrin {

inline constexpr const char* kNotificationDataFile = ".\\notification.dat";
inline constexpr const char* kMakerWord = "Velmora";

// `text` is the file as read in text mode. True when it named at least one printer (its
// "NUMBER_OF_PRINTER" is not 0); printers without model or serial are dropped.
bool ReadNotificationData(std::string_view text, std::vector<NotifiedDevice>& devices);
// False also when the file cannot be opened.
bool ReadNotificationFile(const std::string& path, std::vector<NotifiedDevice>& devices);

// The toner and drum states of a typed maintenance block, taken into the record.
void DecodeMaintenance(std::string_view block, NotifiedDevice& device);

}  // namespace dovrin
