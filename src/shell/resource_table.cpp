/*
 * Keeps values that pages own in one map keyed by number, each entry holding its owning window and
 * its value, with every method run under one mutex.
 */
#include "shell/resource_table.hpp"

namespace quorvell {

std::uint64_t ResourceTable::add(const std::string& window, std::shared_ptr<void> value) {
  std::lock_guard lock(mutex_);
  // next_ starts at 1 and only grows, so 0 is never handed out.
  const auto rid = next_++;
  entries_.emplace(rid, std::make_pair(window, std::move(value)));
  return rid;
}

std::shared_ptr<void> ResourceTable::find(const std::string& window, std::uint64_t rid) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(rid);
  // A wrong window gets the same null as a missing number, so another window's number looks
  // absent.
  if (it == entries_.end() || it->second.first != window) return nullptr;
  return it->second.second;
}

bool ResourceTable::close(const std::string& window, std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(rid);
  if (it == entries_.end() || it->second.first != window) return false;
  entries_.erase(it);
  return true;
}

void ResourceTable::close_window(const std::string& window) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.first == window; });
}

} // namespace quorvell
