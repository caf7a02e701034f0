#include "model_filter.h"

namespace orvek {

namespace {

// True when one of the backslash-separated names occurs in the ID. Empty names (a doubled or
// trailing backslash) are passed over: an empty name would otherwise match every printer.
bool any_name_occurs(std::string_view list, std::string_view device_id) {
  std::size_t examined = 0;
  std::size_t start = 0;
  while (examined < kMaxFilterNames && start <= list.size()) {
    std::size_t end = list.find('\\', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view name = list.substr(start, end - start);
    ++examined;
    if (name.size() > kMaxFilterNameChars) name = name.substr(0, kMaxFilterNameChars);
    if (!name.empty() && device_id.find(name) != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool model_filter_matches(std::string_view filter, std::string_view device_id) {
  if (filter.size() >= 2 && filter.front() == '"' && filter.back() == '"') {
    filter = filter.substr(1, filter.size() - 2);
  }
  if (filter.substr(0, 2) == "*-") {
    const std::string_view list = filter.substr(2);
    if (list.empty() || list.front() == '*' || list.front() == ',') return true;
    return !any_name_occurs(list, device_id);
  }
  if (filter.empty() || filter.front() == '*' || filter.front() == ',') return true;
  return any_name_occurs(filter, device_id);
}

}  // namespace orvek
