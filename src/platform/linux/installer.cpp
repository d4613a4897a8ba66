#include "platform/installer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorvell {
namespace {

class UniqueFd {
public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  int reset() {
    const int rc = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return rc;
  }

private:
  int fd_;
};

std::string system_text(int error) { return std::strerror(error); }

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

private:
  std::string path_;
  bool kept_ = false;
};

} // namespace

Result<void> replace_file_atomically(const std::string& target, std::string_view contents) {
  const auto failed = [](const std::string& what, int error) {
    return fail("cannot install the update: " + what + " (" + system_text(error) + ")");
  };
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(target.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return failed("the program file " + target + " cannot be found", errno);
  const std::string path = resolved.get();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return failed("the program file " + path + " cannot be read", errno);
  if (!S_ISREG(st.st_mode))
    return fail("cannot install the update: " + path + " is not a plain file");

  const auto slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  std::string pattern = folder + "/." + path.substr(slash + 1) + "-update-XXXXXX";
  const int raw_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (raw_fd < 0) return failed("the folder " + folder + " cannot be written", errno);
  UniqueFd fd(raw_fd);
  TemporaryFile temp(pattern);

  for (std::size_t done = 0; done < contents.size();) {
    const ssize_t n = ::write(fd.get(), contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("the new program file cannot be written", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd.get(), st.st_mode & 0777) != 0) {
    return failed("the new program file's permissions cannot be set", errno);
  }
  if (::fsync(fd.get()) != 0) return failed("the new program file cannot be synced", errno);
  if (fd.reset() != 0) return failed("the new program file cannot be closed", errno);
  if (::rename(temp.path().c_str(), path.c_str()) != 0) {
    return failed("the program file " + path + " cannot be replaced", errno);
  }
  temp.keep();
  // The rename itself reaches the disk with the folder's entry.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    UniqueFd folder_fd(dir);
    (void)::fsync(folder_fd.get());
  }
  return {};
}

} // namespace quorvell
