#pragma once
// Opening a checked canonical path without following any symbolic link, so a
// name swapped for a link between the check and the open cannot lead the
// file service out of its scope. Errors carry the system's text and number.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "util/result.hpp"

namespace quorvell {

// An owned file descriptor, closed when it goes.
class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives up ownership; the caller closes it.
  int release() { return std::exchange(fd_, -1); }

private:
  int fd_ = -1;
};

// Which file an entry is, whatever it is called now.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A canonical path that passed the scope check, with what lay there then: the
// folder holding it and, when there was one, the entry itself.
struct CheckedPath {
  std::string path;
  std::optional<FileIdentity> folder;
  std::optional<FileIdentity> entry;
};

// The folder part and the last name of a canonical path ("/" for a name
// directly under the root, "." for the root itself).
std::pair<std::string, std::string> split_folder(const std::string& canonical);

// Opens a folder (O_PATH) by its canonical path, refusing a link at any step.
Result<UniqueFd> open_folder_no_follow(const std::string& canonical_folder);

// The identity of an open descriptor, and of an entry of a folder without
// following it when it is a link.
Result<FileIdentity> identity_of(int fd);
std::optional<FileIdentity> identity_at(int folder_fd, const std::string& name);

// Notes what lies at a canonical path now, for a later open to compare with.
CheckedPath note_checked(std::string canonical);

namespace detail {

// The two ways of the folder walk: one kernel call that refuses links, and
// one step per component for kernels that lack it. Exposed for tests.
Result<UniqueFd> open_folder_in_one_call(const std::string& canonical_folder);
Result<UniqueFd> open_folder_step_by_step(const std::string& canonical_folder);

} // namespace detail

} // namespace quorvell
