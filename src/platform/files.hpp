#pragma once
// Files reached without following any symbolic link, so a name swapped for a
// link between a scope check and the open cannot lead the file service out
// of its scope, and whole-file replacement in one rename. Errors carry the
// system's text and number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Another descriptor of the same open file or folder.
Result<UniqueFd> duplicate_fd(int fd);

// Opens a folder (for use as a base, not for reading) by its canonical path,
// refusing a link at any step.
Result<UniqueFd> open_folder_no_follow(const std::string& canonical_folder);

// The identity of an open descriptor, and of an entry of a folder without
// following it when it is a link.
Result<FileIdentity> identity_of(int fd);
std::optional<FileIdentity> identity_at(int folder_fd, const std::string& name);

// Opens an entry of a folder for reading; a link there is refused.
Result<UniqueFd> open_for_reading_at(int folder_fd, const std::string& name);

// Reads everything from the descriptor's position to the end.
Result<std::string> read_to_end(int fd);

// A new, empty file beside the one it will replace, under a name of its own.
struct TempFile {
  UniqueFd fd;
  std::string name;
};

// Creates a temporary file in the folder for a later replace_with_temp_file
// of `name`, with the usual mode the kernel derives from the umask.
Result<TempFile> create_temp_file_at(int folder_fd, const std::string& name);

// Writes `data` to the temporary file, gives it the mode of the regular file
// it replaces (a link or anything else there lends none), makes it durable
// and renames it over `name`, so readers see the old content or the new and
// never half a file. On failure the temporary file is removed.
Result<void> replace_with_temp_file(int folder_fd, TempFile temp, const std::string& name,
                                    std::string_view data);

// Six letters or digits, as mkstemp puts in a temporary name.
std::string random_suffix();

// The real path of an existing path, links and ".." resolved.
std::optional<std::string> real_path(const std::string& path);

// Whether the path, followed through links, is a regular file.
bool is_regular_file(const std::string& path);

namespace detail {

// The two ways of the folder walk: one kernel call that refuses links, and
// one step per component for kernels that lack it. Exposed for tests.
Result<UniqueFd> open_folder_in_one_call(const std::string& canonical_folder);
Result<UniqueFd> open_folder_step_by_step(const std::string& canonical_folder);

} // namespace detail

} // namespace quorvell
