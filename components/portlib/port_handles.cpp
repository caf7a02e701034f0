#include "port_handles.h"

#include <algorithm>

#include "platform/text.h"

namespace portlib {

using platform::text::fold;

std::intptr_t PortHandles::add(OpenPort port) {
  std::lock_guard<std::mutex> lock(mutex_);
  do {
    last_handle_ = last_handle_ == INTPTR_MAX ? 1 : last_handle_ + 1;
  } while (open_.count(last_handle_) != 0);
  open_.emplace(last_handle_, std::move(port));
  return last_handle_;
}

std::optional<OpenPort> PortHandles::find(std::intptr_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = open_.find(handle);
  if (found == open_.end()) return std::nullopt;
  return found->second;
}

void PortHandles::remove(std::intptr_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = open_.find(handle);
  if (found == open_.end()) return;
  auto holder = holders_.find(fold(found->second.port));
  if (holder != holders_.end() && holder->second == handle) holders_.erase(holder);
  open_.erase(found);
}

bool PortHandles::acquire(std::intptr_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = open_.find(handle);
  if (found == open_.end()) return false;
  auto [holder, inserted] = holders_.emplace(fold(found->second.port), handle);
  return inserted || holder->second == handle;
}

void PortHandles::release(std::intptr_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = open_.find(handle);
  if (found == open_.end()) return;
  auto holder = holders_.find(fold(found->second.port));
  if (holder != holders_.end() && holder->second == handle) holders_.erase(holder);
}

PortHandles& port_handles() {
  // Destroyed when the library is unloaded or the process ends, closing whatever is still open.
  static PortHandles handles;
  return handles;
}

}  // namespace portlib
