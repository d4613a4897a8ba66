// The start-up with a display: the build and the Ready steps, in the real
// GTK runtime. Each ends the process, so each runs as a death test.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "lib/run.hpp"
#include "scratch_data.hpp"

namespace quorvell {
namespace {

[[maybe_unused]] const bool kScratchData = test::use_scratch_data();

class StartupGuiDeathTest : public testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

StartupSeams with_context(const std::function<void(ApplicationContext&)>& change) {
  StartupSeams seams;
  seams.build_context = [change] {
    auto ctx = build_app_context();
    change(ctx);
    return ctx;
  };
  return seams;
}

TEST_F(StartupGuiDeathTest, APluginThatFailsToInitialiseStopsTheBuild) {
  auto seams = with_context([](ApplicationContext& ctx) {
    ctx.config.plugins["updater"]["endpoints"] = {"http://127.0.0.1:1/update"};
  });
  seams.setup_hook = [](Shell&) -> Result<void> {
    std::fputs("the hook ran\n", stderr);
    return {};
  };
  EXPECT_EXIT(run_with(seams), testing::ExitedWithCode(101),
              "error while running the application: failed to initialise plugin `updater`: The "
              "configured updater endpoint must use a secure protocol like `https`.\n$");
}

TEST_F(StartupGuiDeathTest, AWindowThatCannotBeCreatedFailsBeforeTheSetupHook) {
  auto seams = with_context(
      [](ApplicationContext& ctx) { ctx.config.windows.push_back(ctx.config.windows.front()); });
  seams.setup_hook = [](Shell&) -> Result<void> {
    std::fputs("the hook ran\n", stderr);
    return {};
  };
  EXPECT_EXIT(run_with(seams), testing::ExitedWithCode(101),
              "^Failed to setup app: a window with the label `main` already exists\n$");
}

TEST_F(StartupGuiDeathTest, AFailingSetupHookEndsWith101) {
  StartupSeams seams;
  seams.setup_hook = [](Shell&) -> Result<void> { return fail("the relay could not subscribe"); };
  EXPECT_EXIT(run_with(seams), testing::ExitedWithCode(101),
              "Failed to setup app: the relay could not subscribe\n$");
}

// At Ready the window "main" exists before the hook runs; the hook ends the
// process itself so the test does not wait for the loop.
TEST_F(StartupGuiDeathTest, TheWindowExistsWhenTheSetupHookRuns) {
  StartupSeams seams;
  seams.setup_hook = [](Shell& shell) -> Result<void> {
    const bool window = shell.services().toggle_maximize("main");
    std::fprintf(stderr, "window before hook: %s\n", window ? "yes" : "no");
    std::fflush(stderr);
    std::_Exit(7);
  };
  EXPECT_EXIT(run_with(seams), testing::ExitedWithCode(7), "window before hook: yes");
}

} // namespace
} // namespace quorvell
