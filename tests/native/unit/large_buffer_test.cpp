// Growing the buffers that large bodies are gathered and escaped in.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/large_buffer.hpp"

namespace quorvell {
namespace {

// A text whose every byte tells where it lies, so a lost or moved byte shows.
std::string numbered(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

TEST(LargeBuffer, KeepsTheContentsWhereverTheRoomComesFrom) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{100}, kLargeBufferBytes - 1, kLargeBufferBytes + 12345}) {
    for (const std::size_t room : {size + 1, kLargeBufferBytes, 3 * kLargeBufferBytes + 7}) {
      std::string text = numbered(size);
      reserve_large(text, room);
      EXPECT_GE(text.capacity(), room) << size << " into " << room;
      EXPECT_EQ(text, numbered(size)) << size << " into " << room;
    }
  }
}

TEST(LargeBuffer, GrowsByDoublingAsAppendWould) {
  // Gathering a body piece by piece copies it a few times, not once a piece.
  std::string body;
  std::size_t moves = 0;
  const std::string piece(16 << 10, 'x');
  while (body.size() < 3 * kLargeBufferBytes) {
    const auto* before = body.data();
    make_room(body, piece.size());
    if (body.data() != before) ++moves;
    body.append(piece);
  }
  EXPECT_LE(moves, 12u);
  EXPECT_LE(body.capacity(), 2 * body.size() + piece.size());
}

TEST(LargeBuffer, GrowsNoFurtherThanTheMostItMayHold) {
  // A body that may reach 5 MiB and then stops: doubling would give it 8.
  const std::size_t most = 5 << 20;
  std::string body;
  const std::string piece(64 << 10, 'x');
  while (body.size() + piece.size() <= most) {
    make_room(body, piece.size(), most);
    body.append(piece);
  }
  EXPECT_EQ(body.size(), most);
  EXPECT_EQ(body.capacity(), most);
}

TEST(LargeBuffer, NeverShrinksNorMovesWhenThereIsRoom) {
  std::string text = numbered(1000);
  text.reserve(kLargeBufferBytes * 2);
  const auto* data = text.data();
  const auto capacity = text.capacity();
  reserve_large(text, kLargeBufferBytes);
  make_room(text, kLargeBufferBytes);
  EXPECT_EQ(text.data(), data);
  EXPECT_EQ(text.capacity(), capacity);
}

// The kernel's flags of the mapping that holds `address`, from smaps.
std::string mapping_flags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

TEST(LargeBuffer, AsksForHugePagesForALargeBuffer) {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(setting, modes);
  if (modes.empty() || modes.find("[never]") != std::string::npos) {
    GTEST_SKIP() << "this kernel gives no huge pages";
  }
  std::string text = numbered(100);
  reserve_large(text, 4 * kLargeBufferBytes);
  // The middle of the buffer lies in a whole huge page, which was advised.
  EXPECT_NE(mapping_flags(text.data() + 2 * kLargeBufferBytes).find(" hg"), std::string::npos)
      << mapping_flags(text.data() + 2 * kLargeBufferBytes);
  EXPECT_EQ(text, numbered(100));
}

} // namespace
} // namespace quorvell
