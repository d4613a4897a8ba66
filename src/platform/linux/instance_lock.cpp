/*
 * Makes the data folder and guards it with a lock file, so that only one process holds it at a
 * time. prepare_data_folder creates the folder with any missing parents and returns its canonical
 * path. take_instance_lock opens or creates the lock file and polls a nonblocking exclusive flock
 * every 50 ms until the wait runs out. The lock lasts as long as the InstanceLock owns the
 * descriptor.
 */
#include "platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace quorvell {

Result<std::string> prepare_data_folder(const std::string& folder) {
  if (folder.empty()) return fail("the data folder is unknown");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(folder + ": " + error.message(), error.value());
  auto canonical = real_path(folder);
  if (!canonical) return fail(folder + ": the folder cannot be resolved");
  return *canonical;
}

Result<InstanceLock> take_instance_lock(const std::string& path, std::chrono::milliseconds wait) {
  // Not inherited: a process the program starts must not keep the folder.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) {
    const int code = errno;
    return fail(path + ": " + std::strerror(code), code);
  }
  // With a wait of zero the lock is tried once, since the first EWOULDBLOCK already finds the
  // deadline passed.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return InstanceLock(std::move(fd));
    const int code = errno;
    if (code == EINTR) continue;
    if (code != EWOULDBLOCK) return fail(path + ": " + std::strerror(code), code);
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail(path + ": held by another process", EWOULDBLOCK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

} // namespace quorvell
