#pragma once
// Putting an update in place of the program's own file.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quorvell {

// Replaces the file at `target` (links resolved) with `contents`: a
// temporary file in the same folder gets the target's permission bits, is
// synced and renamed over it, so the target is always either the old file or
// the new one whole. Where the folder cannot be written, or any step fails,
// the call fails with the reason and the target is left as it was.
Result<void> replace_file_atomically(const std::string& target, std::string_view contents);

} // namespace quorvell
