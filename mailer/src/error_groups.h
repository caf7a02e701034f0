#pragma once
// The error groups of "./ntfcode.dat": sixteen groups 0 to 15, each with a name (a message id of
// the text table) and the status codes and code ranges that belong to it.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrin {

inline constexpr const char* kErrorGroupFile = "./ntfcode.dat";
inline constexpr int kErrorGroupRecords = 16;
inline constexpr std::size_t kMaxGroupNameChars = 63;

struct ErrorGroup {
  std::string name;
  std::vector<long long> codes;
  std::vector<std::pair<long long, long long>> ranges;
};

class ErrorGroupTable {
 public:
  // Reads the records after the file's first two lines. Returns false when a record is missing or
  // out of order; the groups read before it stay, the others are empty.
  bool Load(std::string_view text);
  bool LoadFile(const std::string& path = kErrorGroupFile);

  // The first group (0 to 15) that lists the code or has a range holding it; -1 and "" otherwise.
  int Classify(long long status_code, std::string& name) const;
  // The group's name; "" for a number outside 0 to 15.
  std::string Name(int group) const;

 private:
  std::array<ErrorGroup, kErrorGroupRecords> groups_{};
};

}  // namespace dovrin
