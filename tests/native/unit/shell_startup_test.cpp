// The start-up's failure paths before any window: each ends the process with
// code 101 and its line on standard error.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "lib/run.hpp"

namespace quorvell {
namespace {

int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

class StartupDeathTest : public testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupDeathTest, ARefusedStartUpThreadEndsWith101) {
  StartupSeams seams;
  seams.create_thread = &refuse_thread;
  EXPECT_EXIT(run_with(seams), testing::ExitedWithCode(101),
              "unable to create thread with 8MiB stack: Resource temporarily unavailable");
}

TEST_F(StartupDeathTest, AFailedContextReportsItsErrorThenTheStartUpLine) {
  StartupSeams seams;
  seams.build_context = []() -> ApplicationContext {
    throw std::runtime_error("bad built-in URL");
  };
  EXPECT_EXIT(
      run_with(seams), testing::ExitedWithCode(101),
      "ended in a fatal error: bad built-in URL\ngenerated context failed during its creation\n$");
}

// The context is built on a thread of exactly 8 MiB of stack, and the entry
// thread waits for it: nothing after the join runs before the body ended.
TEST_F(StartupDeathTest, TheContextIsBuiltOnAnEightMebibyteStack) {
  StartupSeams seams;
  seams.build_context = []() -> ApplicationContext {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::fprintf(stderr, "stack=%zu name=%s\n", size, name);
    throw std::runtime_error("stop here");
  };
  EXPECT_EXIT(run_with(seams), testing::ExitedWithCode(101), "stack=8388608 name=quorvell-contex");
}

} // namespace
} // namespace quorvell
