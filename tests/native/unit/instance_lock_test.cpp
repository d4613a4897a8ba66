// The data folder's lock: one holder at a time, and the folder it lies in.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/instance_lock.hpp"

namespace quorvell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path scratch() {
  char pattern[] = "/tmp/quorvell-lock-XXXXXX";
  return fs::path(mkdtemp(pattern));
}

TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstGoes) {
  const auto file = (scratch() / kInstanceLockName).string();
  auto first = take_instance_lock(file, 0ms);
  ASSERT_TRUE(first) << first.error().message;

  const auto second = take_instance_lock(file, 0ms);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, EWOULDBLOCK);
  EXPECT_EQ(second.error().message, file + ": held by another process");

  // A start that waits takes the lock once the holder lets go.
  auto waiting = std::async(std::launch::async, [&] { return take_instance_lock(file, 60s); });
  *first = InstanceLock();
  const auto taken = waiting.get();
  EXPECT_TRUE(taken) << taken.error().message;
}

TEST(InstanceLock, ALinkInPlaceOfTheFileIsRefused) {
  const auto dir = scratch();
  std::ofstream(dir / "elsewhere") << "x";
  fs::create_symlink(dir / "elsewhere", dir / kInstanceLockName);
  const auto lock = take_instance_lock((dir / kInstanceLockName).string(), 0ms);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().code, ELOOP);
}

TEST(DataFolder, IsMadeWhenMissingAndNamedCanonically) {
  const auto dir = scratch();
  const auto made = prepare_data_folder((dir / "data/quorvell").string());
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(*made, (dir / "data/quorvell").string());
  EXPECT_TRUE(fs::is_directory(*made));

  // The folder reached through a link, or with "..", is the same folder.
  fs::create_directory_symlink(dir / "data", dir / "link");
  EXPECT_EQ(*prepare_data_folder((dir / "link/quorvell").string()), *made);
  EXPECT_EQ(*prepare_data_folder((dir / "link/../data/quorvell/").string()), *made);

  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(prepare_data_folder((dir / "file/quorvell").string()));
  EXPECT_FALSE(prepare_data_folder(""));
}

} // namespace
} // namespace quorvell
