/*
 * Opens folders by canonical path without following any symbolic link, and offers
 * descriptor-relative helpers that read files, report device and inode identities, and replace a
 * file through a temporary sibling. open_folder_no_follow tries the kernel's single openat2 call
 * first and falls back to a walk that opens one component at a time with O_NOFOLLOW. An atomic
 * flag shared by all threads remembers an ENOSYS answer, so later calls skip openat2. The folder
 * descriptor it returns is meant as the base for the *_at functions, and replace_with_temp_file
 * takes a TempFile that create_temp_file_at made in the same folder. UniqueFd closes its number on
 * destruction and on move-assignment.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace quorvell {

namespace {

// Keeps errno's number as the error code as well as its text, so open_folder_no_follow can test
// the code for ENOSYS or EPERM.
Unexpected<Error> system_error(int code) { return fail(std::strerror(code), code); }

// Kernels before 5.6 have no openat2; once that is known the walk is used directly.
std::atomic<bool> one_call_missing{false};

// Refuses what a canonical path never holds, so neither walk can step upwards.
bool plain_absolute(std::string_view path) {
  if (!path.starts_with('/')) return false;
  std::size_t start = 1;
  // Looks at each component between slashes and refuses any that is exactly "..". For "/a/../b"
  // the components are "a" and then "..", so the result is false. For "/" the only component is
  // empty, so the result is true.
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

// A random suffix for a temporary name, as mkstemp makes.
std::string random_suffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Each thread seeds its own engine once, so threads never share its state. The pick range 0..61
  // leaves out the array's terminating NUL.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string out(6, 'X');
  for (auto& c : out) c = kLetters[pick(engine)];
  return out;
}

// Closes the number it holds before taking the other's. The other is left at -1, so its destructor
// closes nothing. A self-move changes nothing.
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

namespace detail {

// RESOLVE_NO_SYMLINKS makes the kernel refuse a link in any component, answering ELOOP. O_PATH
// yields a handle that serves only as a base for later *at calls.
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

// Starts at "/" and opens each component relative to the one before, so no component is looked up
// twice by path. Empty names from doubled or trailing slashes, and ".", are skipped. For
// "/home//u" the steps are "", "home", "", "u", and only "home" and "u" are opened. Assigning to
// here closes the previous folder.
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
      // ENOTDIR becomes ELOOP only when the entry is in fact a link; a plain file keeps ENOTDIR.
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

// Any error other than ENOSYS or EPERM is returned with no fallback. EPERM does not set the flag,
// so each later call tries openat2 again.
Result<UniqueFd> open_folder_no_follow(const std::string& canonical_folder) {
  if (!one_call_missing.load(std::memory_order_relaxed)) {
    auto opened = detail::open_folder_in_one_call(canonical_folder);
    if (opened || (opened.error().code != ENOSYS && opened.error().code != EPERM)) return opened;
    // ENOSYS: an older kernel. EPERM: a system call filter that does not know it.
    if (opened.error().code == ENOSYS) one_call_missing.store(true, std::memory_order_relaxed);
  }
  return detail::open_folder_step_by_step(canonical_folder);
}

Result<UniqueFd> duplicate_fd(int fd) {
  // Sets close-on-exec in the same call, so no started program can inherit the copy in between.
  UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) return system_error(errno);
  return copy;
}

Result<FileIdentity> identity_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error(errno);
  return FileIdentity{info.st_dev, info.st_ino};
}

// Does not follow a final link. Any failure, a missing name included, gives nullopt rather than an
// error.
std::optional<FileIdentity> identity_at(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

Result<UniqueFd> open_for_reading_at(int folder_fd, const std::string& name) {
  // O_NOFOLLOW refuses a final link, and O_NOCTTY keeps a terminal from becoming the controlling
  // terminal.
  UniqueFd fd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd) return system_error(errno);
  return fd;
}

// Reads 64 KiB at a time until read returns 0, and retries reads cut short by a signal.
Result<std::string> read_to_end(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Names the file ".<name>.<six letters>" and tries up to 100 names. Only EEXIST leads to another
// try; any other error stops at once with that errno. If all 100 names are taken, errno is still
// EEXIST. Mode 0666 is narrowed by the umask.
Result<TempFile> create_temp_file_at(int folder_fd, const std::string& name) {
  TempFile temp;
  for (int attempt = 0; attempt < 100 && !temp.fd; ++attempt) {
    temp.name = "." + name + "." + random_suffix();
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    temp.fd = UniqueFd(::openat(folder_fd, temp.name.c_str(), kCreate, 0666));
    if (!temp.fd && errno != EEXIST) break;
  }
  if (!temp.fd) return system_error(errno);
  return temp;
}

// The order is: copy the permission bits of an existing regular target, write everything, fsync,
// close, then rename over the target. Any failure removes the temporary name, and the target stays
// as it was.
Result<void> replace_with_temp_file(int folder_fd, TempFile temp, const std::string& name,
                                    std::string_view data) {
  auto give_up = [&](int code) -> Result<void> {
    ::unlinkat(folder_fd, temp.name.c_str(), 0);
    return system_error(code);
  };
  struct stat existing {};
  if (::fstatat(folder_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode) && ::fchmod(temp.fd.get(), existing.st_mode & 07777) != 0) {
    return give_up(errno);
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(temp.fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up(errno);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd.get()) != 0) return give_up(errno);
  // Releases before closing, so the UniqueFd cannot close the same number a second time.
  if (::close(temp.fd.release()) != 0) return give_up(errno);
  if (::renameat(folder_fd, temp.name.c_str(), folder_fd, name.c_str()) != 0) return give_up(errno);
  return {};
}

std::optional<std::string> real_path(const std::string& path) {
  char buf[PATH_MAX];
  // Resolves links, "." and ".." into the PATH_MAX buffer; any failure gives nullopt.
  if (!::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace quorvell
