#include "platform/large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quorvell {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Only whole huge pages inside the buffer are advised; an advice the kernel
// does not take (no huge pages configured) changes nothing.
void advise_huge_pages(const char* data, std::size_t size) {
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > begin) {
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

} // namespace

void reserve_large(std::string& text, std::size_t capacity) {
  if (capacity <= text.capacity()) return;
  if (capacity < kLargeBufferBytes) {
    text.reserve(capacity);
    return;
  }
  // A new buffer, advised before the old contents are copied in, so that
  // the copy already lands on huge pages.
  std::string bigger;
  bigger.reserve(capacity);
  advise_huge_pages(bigger.data(), bigger.capacity());
  bigger.append(text);
  text.swap(bigger);
}

} // namespace quorvell
