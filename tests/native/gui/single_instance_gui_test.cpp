// The real program started more than once under the test's display: one
// program per data folder, with a session bus and without one.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance_lock.hpp"

extern char** environ;

namespace quorvell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path scratch() {
  char pattern[] = "/tmp/quorvell-instance-XXXXXX";
  return fs::path(mkdtemp(pattern));
}

// One start of the program, with a data folder of its own choosing and the
// session bus given (or none); its standard error goes to a file.
class Start {
public:
  Start(const fs::path& home, const std::optional<std::string>& bus,
        const std::vector<std::string>& arguments)
      : err_(home.parent_path() / ("stderr-" + std::to_string(++count_))) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (!entry.starts_with("DBUS_SESSION_BUS_ADDRESS=") && !entry.starts_with("XDG_")) {
        env.push_back(entry);
      }
    }
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    // Accessibility is no part of this, and its bridge starts services on
    // the bus it finds.
    env.emplace_back("NO_AT_BRIDGE=1");
    if (bus) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
    std::vector<std::string> argv{QUORVELL_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
  }

  // Waits, bounded (a hang, not slowness), for the end: its exit code, or
  // nothing while it still runs.
  std::optional<int> wait(std::chrono::milliseconds limit = 120s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !code_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() >= deadline) {
        break;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return code_;
  }
  bool running() { return pid_ > 0 && !wait(0ms); }

  std::string error_text() const {
    std::ifstream in(err_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;
  ~Start() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (!wait(30s)) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

private:
  static inline int count_ = 0;
  fs::path err_;
  pid_t pid_ = -1;
  std::optional<int> code_;
};

// Waits, bounded, until a program holds the data folder of `home`.
::testing::AssertionResult holds_folder(Start& program, const fs::path& home) {
  const auto lock = home / "data/quorvell" / kInstanceLockName;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!program.running())
      return ::testing::AssertionFailure() << "it ended: " << program.error_text();
    if (fs::exists(lock)) {
      const auto taken = take_instance_lock(lock.string(), 0ms); // let go at once
      if (!taken && taken.error().code == EWOULDBLOCK) return ::testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(50ms);
  }
  return ::testing::AssertionFailure() << "it never took the folder";
}

const std::string kLink = "quorvell://auth?email=ada%40example.com";

TEST(SingleInstance, WithoutABusASecondStartOnTheFolderEndsBeforeTouchingIt) {
  const auto home = scratch() / "home";
  Start first(home, std::nullopt, {});
  ASSERT_TRUE(holds_folder(first, home));

  Start second(home, std::nullopt, {kLink});
  EXPECT_EQ(second.wait(), 101);
  EXPECT_EQ(second.error_text(), "quorvell: another instance uses the data folder " +
                                     (home / "data/quorvell").string() +
                                     " and could not be reached; close it and start again\n");
  EXPECT_TRUE(first.running());
}

TEST(SingleInstance, OnABusASecondStartHandsItsLinkOverAndAnotherFolderRunsApart) {
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(bus);
  // The private bus takes the display away, lest anything start a bus on it.
  setenv("DISPLAY", display.c_str(), 1);
  const std::string address = g_test_dbus_get_bus_address(bus);
  {
    const auto root = scratch();
    Start first(root / "one", address, {});
    ASSERT_TRUE(holds_folder(first, root / "one"));
    Start apart(root / "two", address, {kLink});
    ASSERT_TRUE(holds_folder(apart, root / "two"));

    Start second(root / "one", address, {kLink});
    EXPECT_EQ(second.wait(), 0) << second.error_text();
    Start plain(root / "one", address, {});
    EXPECT_EQ(plain.wait(), 0) << plain.error_text();
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(apart.running());
  }
  g_test_dbus_down(bus);
  g_object_unref(bus);
}

} // namespace
} // namespace quorvell
