#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace quorvell {

// Buffers from this size on are asked to be backed by huge pages.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{4} << 20;

// Gives `text` room for at least `capacity` bytes, keeping its contents. A
// large buffer is advised to the kernel as huge pages before anything is
// written to it: filling tens of megabytes page by page costs a fault every
// 4 KiB, which in a virtual machine adds up to a noticeable fraction of a
// second.
void reserve_large(std::string& text, std::size_t capacity);

// Room for `more` bytes after the end of `text`, growing it as append would,
// by doubling, but never past `most` (unless `more` needs it): a buffer
// that may hold at most that much is not given twice as much room.
inline void make_room(std::string& text, std::size_t more, std::size_t most = std::string::npos) {
  const std::size_t needed = text.size() + more;
  if (needed <= text.capacity()) return;
  reserve_large(text, std::max(needed, std::min(text.capacity() * 2, most)));
}

} // namespace quorvell
