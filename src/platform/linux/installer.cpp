/*
 * Installs an update by writing the new program into a fresh file in the target's own folder, then
 * renaming it over the target. begin_file_replacement resolves the target through links and opens
 * its folder. It then creates either an unnamed O_TMPFILE file or, when that is unsupported or a
 * named file is asked for, a dotted temporary name, and holds an exclusive flock on it. write
 * appends bytes. commit sets the target's mode, syncs, names an unnamed file, renames, and syncs
 * the folder. An uncommitted named file is removed by the destructor, and sweep_stale_replacements
 * later removes leftovers whose lock nobody holds.
 */
#include "platform/installer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace quorvell {
namespace {

// Temporary names read ".<program>-update-<suffix>", and kSuffixLength has to match the six
// characters random_suffix makes.
constexpr std::string_view kReplacementInfix = "-update-";
constexpr std::size_t kSuffixLength = 6;
// Tries at a free temporary name before giving up.
constexpr int kNameTries = 100;

Unexpected<Error> failed(const std::string& what, int error) {
  return fail("cannot install the update: " + what + " (" + std::strerror(error) + ")", error);
}

std::string temporary_name(const std::string& target_name) {
  return "." + target_name + std::string(kReplacementInfix) + random_suffix();
}

// Kernels and file systems without unnamed files answer one of these.
bool unnamed_files_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

struct DirCloser {
  void operator()(DIR* listing) const noexcept { ::closedir(listing); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct Target {
  std::string folder;
  std::string name;
  struct stat st {};
};

// realpath with a null buffer allocates the result, which std::free releases. The path is split at
// its last slash: "/usr/bin/app" gives folder "/usr/bin" and name "app", while "/app" gives folder
// "/".
Result<Target> resolve_target(const std::string& target) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(target.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return failed("the program file " + target + " cannot be found", errno);
  const std::string path = resolved.get();
  Target out;
  if (::stat(path.c_str(), &out.st) != 0)
    return failed("the program file " + path + " cannot be read", errno);
  if (!S_ISREG(out.st.st_mode))
    return fail("cannot install the update: " + path + " is not a plain file");
  const auto slash = path.rfind('/');
  out.folder = slash == 0 ? "/" : path.substr(0, slash);
  out.name = path.substr(slash + 1);
  return out;
}

} // namespace

// For program "app" the head is 1 + 3 + 8 = 12, so a match such as ".app-update-Ab3x9Z" is exactly
// 18 characters long. Its last six must be ASCII letters or digits.
bool is_replacement_name(std::string_view entry, std::string_view program) {
  const std::size_t head = 1 + program.size() + kReplacementInfix.size();
  if (entry.size() != head + kSuffixLength || !entry.starts_with('.') ||
      entry.substr(1, program.size()) != program ||
      entry.substr(1 + program.size(), kReplacementInfix.size()) != kReplacementInfix) {
    return false;
  }
  for (const char c : entry.substr(head)) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

Result<FileReplacement> begin_file_replacement(const std::string& target, bool named) {
  auto resolved = resolve_target(target);
  if (!resolved) return Unexpected<Error>{resolved.error()};
  FileReplacement r;
  r.folder_path_ = resolved->folder;
  r.target_name_ = resolved->name;
  // Keeps only the rwx bits, so setuid, setgid and sticky bits are not carried over.
  r.mode_ = resolved->st.st_mode & 0777;
  const auto cannot_write = [&](int error) {
    return failed("the folder " + r.folder_path_ + " cannot be written", error);
  };
  // The folder stays open, so every later step acts in this same folder even if its path changes
  // meanwhile.
  r.folder_ = UniqueFd(::open(r.folder_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!r.folder_) return cannot_write(errno);

  if (!named) {
    // O_TMPFILE on "." makes a file with no name in the folder, so a process that ends now leaves
    // nothing behind. Errors other than "unsupported" fail the whole call.
    r.file_ = UniqueFd(::openat(r.folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!r.file_ && !unnamed_files_unsupported(errno)) return cannot_write(errno);
  }
  if (!r.file_) {
    r.named_from_start_ = true;
    // On a non-EEXIST failure, or after 100 taken names, the name is cleared. Otherwise r's
    // destructor, run on return, would unlink a file this call did not create. If flock fails
    // later, the destructor does remove the file this call made.
    for (int i = 0; i < kNameTries && !r.file_; ++i) {
      r.temporary_name_ = temporary_name(r.target_name_);
      r.file_ = UniqueFd(::openat(r.folder_.get(), r.temporary_name_.c_str(),
                                  O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
      if (!r.file_ && errno != EEXIST) {
        r.temporary_name_.clear();
        return cannot_write(errno);
      }
    }
    if (!r.file_) {
      r.temporary_name_.clear();
      return cannot_write(EEXIST);
    }
  }
  // Nobody else has the file yet, so this cannot wait.
  if (::flock(r.file_.get(), LOCK_EX | LOCK_NB) != 0) return cannot_write(errno);
  return r;
}

Result<FileReplacement> FileReplacement::begin(const std::string& target) {
  return begin_file_replacement(target, false);
}

// The temporary name is exchanged for an empty one, so the moved-from object's destructor unlinks
// nothing.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)),
      folder_path_(std::move(other.folder_path_)), target_name_(std::move(other.target_name_)),
      temporary_name_(std::exchange(other.temporary_name_, {})), mode_(other.mode_),
      named_from_start_(other.named_from_start_), committed_(other.committed_) {}

FileReplacement::~FileReplacement() {
  // An unnamed file goes with its descriptor; a named one is removed.
  if (!committed_ && !temporary_name_.empty() && folder_)
    (void)::unlinkat(folder_.get(), temporary_name_.c_str(), 0);
}

// Refuses once committed or without a file, and otherwise loops until every byte is written,
// retrying after EINTR.
Result<void> FileReplacement::write(std::string_view bytes) {
  if (!file_ || committed_)
    return fail("cannot install the update: the new program file is closed");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file_.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("the new program file cannot be written", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The mode and fsync come before the rename, so the target name only ever points at a whole file
// with its final permissions.
Result<void> FileReplacement::commit() {
  if (!file_ || committed_)
    return fail("cannot install the update: the new program file is closed");
  if (::fchmod(file_.get(), mode_) != 0) {
    return failed("the new program file's permissions cannot be set", errno);
  }
  if (::fsync(file_.get()) != 0) return failed("the new program file cannot be synced", errno);
  if (temporary_name_.empty()) {
    // Named only now that it is whole: until the rename below, a process
    // that ends leaves a temporary file that the next start removes.
    const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
    for (int i = 0; i < kNameTries && temporary_name_.empty(); ++i) {
      const std::string name = temporary_name(target_name_);
      // Links the unnamed file through its /proc/self/fd entry. AT_SYMLINK_FOLLOW makes the link
      // point at the file rather than at the proc link. Only EEXIST leads to a fresh name.
      if (::linkat(AT_FDCWD, self.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_name_ = name;
      } else if (errno != EEXIST) {
        return failed("the new program file cannot be named", errno);
      }
    }
    if (temporary_name_.empty()) return failed("the new program file cannot be named", EEXIST);
  }
  if (::renameat(folder_.get(), temporary_name_.c_str(), folder_.get(), target_name_.c_str()) !=
      0) {
    return failed("the program file " + folder_path_ + "/" + target_name_ + " cannot be replaced",
                  errno);
  }
  committed_ = true;
  // Closing the descriptor drops the flock.
  file_ = UniqueFd(); // the lock goes with it
  // The rename itself reaches the disk with the folder's entry.
  (void)::fsync(folder_.get());
  return {};
}

// If write fails, the replacement goes out of scope uncommitted, and its destructor removes a
// named temporary.
Result<void> replace_file_atomically(const std::string& target, std::string_view contents) {
  auto replacement = FileReplacement::begin(target);
  if (!replacement) return Unexpected<Error>{replacement.error()};
  if (auto written = replacement->write(contents); !written) return written;
  return replacement->commit();
}

// Removes leftover temporaries of the target and reports nothing: any failure only skips an entry
// or stops the sweep. Each match is opened without following links, and with O_NONBLOCK so opening
// cannot block. It must be a regular file whose lock can be taken at once. The name is then looked
// up again and must still be the same device and inode, so a file that took the name meanwhile is
// left alone.
void sweep_stale_replacements(const std::string& target) {
  auto resolved = resolve_target(target);
  if (!resolved) return;
  const int folder = ::open(resolved->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  UniqueFd folder_fd(folder);
  // The listing gets a descriptor of its own; the one above stays for the removals.
  UniqueFd listed(::dup(folder));
  // fdopendir takes ownership of the duplicate, and closedir later closes it.
  DirPtr listing(listed ? ::fdopendir(listed.get()) : nullptr);
  if (!listing) return;
  (void)listed.release(); // the listing owns it now
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (!is_replacement_name(name, resolved->name)) continue;
    UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    struct stat named {};
    if (!file || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // A replacement still being written holds its lock.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(opened, named)) {
      (void)::unlinkat(folder, name.c_str(), 0);
    }
  }
}

} // namespace quorvell
