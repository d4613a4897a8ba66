#pragma once
// One running program per data folder: an exclusive lock on a file in the
// folder, held for as long as the process lives. The kernel lets go of it
// when the process ends, however it ends, so a crash leaves nothing stale.

#include <chrono>
#include <string>

#include "platform/files.hpp"
#include "util/result.hpp"

namespace quorvell {

// The name of the lock file inside the data folder.
inline constexpr const char* kInstanceLockName = "instance.lock";

// Makes the data folder when it is missing and answers its canonical path,
// so one folder reached by two names is one folder.
Result<std::string> prepare_data_folder(const std::string& folder);

// Holds the lock until it goes.
class InstanceLock {
public:
  InstanceLock() = default;
  explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  explicit operator bool() const { return static_cast<bool>(fd_); }

private:
  UniqueFd fd_;
};

// Takes the lock on the file at `path`, creating it, and waits up to `wait`
// for another holder to let go. Another holder that keeps it fails with
// EWOULDBLOCK as the code; any other failure carries the system's text.
Result<InstanceLock> take_instance_lock(const std::string& path, std::chrono::milliseconds wait);

} // namespace quorvell
