// The item list of the report data (see device_records.h).
#include "device_records.h"

namespace dovrin {

// Duplicate keys are ignored, so the first value wins; index_ maps each key to its position in
// items_ and is kept in step on every insertion.
void ItemList::add_keeping(const std::string& key, std::string value) {
  if (index_.count(key) != 0) return;
  index_.emplace(key, items_.size());
  items_.push_back({key, std::move(value)});
}

void ItemList::add_overwriting(const std::string& key, std::string value) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    items_[it->second].value = std::move(value);
    return;
  }
  index_.emplace(key, items_.size());
  items_.push_back({key, std::move(value)});
}

const ReportItem* ItemList::find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &items_[it->second];
}

// Nothing changes when from is missing or to already exists; the item keeps its position, and only
// its index entry moves to the new key.
void ItemList::rename(const std::string& from, const std::string& to) {
  auto it = index_.find(from);
  if (it == index_.end() || index_.count(to) != 0) return;
  const std::size_t at = it->second;
  index_.erase(it);
  items_[at].key = to;
  index_.emplace(to, at);
}

}  // namespace dovrin
