#include "shell/fs_open.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quorvell {

namespace {

Unexpected<Error> system_error(int code) { return fail(std::strerror(code), code); }

// Kernels before 5.6 have no openat2; once that is known the walk is used directly.
std::atomic<bool> one_call_missing{false};

// Refuses what a canonical path never holds, so neither walk can step upwards.
bool plain_absolute(std::string_view path) {
  if (!path.starts_with('/')) return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    if (path.substr(start, end - start) == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::pair<std::string, std::string> split_folder(const std::string& canonical) {
  auto end = canonical.size();
  while (end > 1 && canonical[end - 1] == '/') --end;
  const std::string trimmed = canonical.substr(0, end);
  if (trimmed == "/") return {"/", "."};
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return {".", trimmed};
  return {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

namespace detail {

Result<UniqueFd> open_folder_in_one_call(const std::string& canonical_folder) {
  if (!plain_absolute(canonical_folder)) return system_error(EINVAL);
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, canonical_folder.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // A rename elsewhere on the system can make the kernel ask for a retry.
    if (errno == EINTR || errno == EAGAIN) continue;
    return system_error(errno);
  }
}

Result<UniqueFd> open_folder_step_by_step(const std::string& canonical_folder) {
  if (!plain_absolute(canonical_folder)) return system_error(EINVAL);
  UniqueFd here(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!here) return system_error(errno);
  std::string_view rest(canonical_folder);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string name(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    constexpr int kStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd next(::openat(here.get(), name.c_str(), kStep));
    if (!next) {
      int code = errno;
      // A link is refused as "not a folder"; name it as a link, as the one call does.
      struct stat info {};
      if (code == ENOTDIR && ::fstatat(here.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        code = ELOOP;
      }
      return system_error(code);
    }
    here = std::move(next);
  }
  return here;
}

} // namespace detail

Result<UniqueFd> open_folder_no_follow(const std::string& canonical_folder) {
  if (!one_call_missing.load(std::memory_order_relaxed)) {
    auto opened = detail::open_folder_in_one_call(canonical_folder);
    if (opened || (opened.error().code != ENOSYS && opened.error().code != EPERM)) return opened;
    // ENOSYS: an older kernel. EPERM: a system call filter that does not know it.
    if (opened.error().code == ENOSYS) one_call_missing.store(true, std::memory_order_relaxed);
  }
  return detail::open_folder_step_by_step(canonical_folder);
}

Result<FileIdentity> identity_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error(errno);
  return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<FileIdentity> identity_at(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

CheckedPath note_checked(std::string canonical) {
  CheckedPath out{std::move(canonical), std::nullopt, std::nullopt};
  const auto [folder, name] = split_folder(out.path);
  auto opened = open_folder_no_follow(folder);
  // A folder that cannot be opened now is reported by the open that follows.
  if (!opened) return out;
  if (auto id = identity_of(opened->get())) out.folder = *id;
  out.entry = identity_at(opened->get(), name);
  return out;
}

} // namespace quorvell
