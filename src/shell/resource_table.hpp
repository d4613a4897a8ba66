#pragma once
// The shell's resource table: values that a command keeps for the page
// between calls, each under a number ("rid") and owned by one window. Any
// thread may use it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorvell {

class ResourceTable {
public:
  // Keeps the value for the window and answers its number; numbers are never reused.
  std::uint64_t add(const std::string& window, std::shared_ptr<void> value);

  // The value under the number if the window owns it; null otherwise.
  template <class T> std::shared_ptr<T> get(const std::string& window, std::uint64_t rid) const {
    return std::static_pointer_cast<T>(find(window, rid));
  }

  // Drops the value; false when the window owns no such number.
  bool close(const std::string& window, std::uint64_t rid);
  // Drops every value of a window that went away.
  void close_window(const std::string& window);

private:
  std::shared_ptr<void> find(const std::string& window, std::uint64_t rid) const;

  mutable std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::pair<std::string, std::shared_ptr<void>>> entries_;
};

} // namespace quorvell
