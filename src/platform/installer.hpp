#pragma once
// Putting an update in place of the program's own file.

#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "util/result.hpp"

namespace quorvell {

// A new file for `target` (links resolved), written in the target's folder.
// Until it is committed it has no name, so a process that ends halfway
// leaves nothing behind; on a file system that cannot make a file without a
// name it gets a temporary one, which the next start's sweep removes. Held
// locked while written, so that a sweep passes over it. Dropping it
// uncommitted removes it.
class FileReplacement {
public:
  // Fails with the reason when the target is not a plain file or its
  // folder cannot be written.
  static Result<FileReplacement> begin(const std::string& target);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  Result<void> write(std::string_view bytes);

  // Gives the file the target's permission bits, makes it durable, names it
  // beside the target and renames it over it: the target is always either
  // the old file or the new one whole.
  Result<void> commit();

  // Whether the file was given a temporary name from the start.
  bool named_from_start() const { return named_from_start_; }

private:
  FileReplacement() = default;
  friend Result<FileReplacement> begin_file_replacement(const std::string&, bool);

  UniqueFd folder_;
  UniqueFd file_;
  std::string folder_path_;
  std::string target_name_;
  std::string temporary_name_; // empty while the file has no name
  unsigned mode_ = 0;
  bool named_from_start_ = false;
  bool committed_ = false;
};

// Replaces the file at `target` with `contents` through a FileReplacement.
Result<void> replace_file_atomically(const std::string& target, std::string_view contents);

// Removes what replacements of `target` that ended halfway left in its
// folder: plain files named "." + the target's name + "-update-" + six
// letters or digits, unless a replacement still being written holds one.
void sweep_stale_replacements(const std::string& target);

// Whether `entry` is named as a replacement's temporary file of `program`.
bool is_replacement_name(std::string_view entry, std::string_view program);

// Begins a replacement; `named` gives the file its temporary name from the
// start, as on a file system without unnamed files. Exposed for tests.
Result<FileReplacement> begin_file_replacement(const std::string& target, bool named);

} // namespace quorvell
