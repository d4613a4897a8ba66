// The GTK side's owners of handlers and main-loop work, on plain GLib
// objects: no display is needed.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "shell/gtk/engine_painting.hpp"
#include "shell/gtk/garbage_after_answers.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_runtime.hpp"
#include "shell/gtk/instance_name.hpp"
#include "shell/gtk/main_loop.hpp"

namespace quorvell {
namespace {

using Activate = void(GSimpleAction*, GVariant*);

// Runs the default context until `done` holds, for a bounded while.
template <class Done> bool iterate_until(Done done) {
  // A twenty-second deadline bounds the loop. g_main_context_iteration with FALSE never blocks, so
  // yield keeps the loop from spinning hard while work from another thread arrives.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::yield();
  }
  // done() is checked once more, so a condition that became true right at the deadline still
  // counts.
  return done();
}

// The handler is called once and then stops after the connection is reset. A use_count of 1 shows
// that the lambda's copy of calls was destroyed along with the connection.
TEST(SignalConnection, CallsItsHandlerUntilItGoesThenFreesIt) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new("a", nullptr));
  auto calls = std::make_shared<int>(0);
  auto connection = connect_function<Activate>(action.get(), "activate",
                                               [calls](GSimpleAction*, GVariant*) { ++*calls; });
  ASSERT_TRUE(connection);
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(*calls, 1);
  connection.reset();
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(calls.use_count(), 1);
}

// Here the action is destroyed while the connection is still held. Resetting the connection
// afterwards must not touch the freed instance.
TEST(SignalConnection, OutlivingItsInstanceIsHarmless) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new("a", nullptr));
  auto calls = std::make_shared<int>(0);
  auto connection = connect_function<Activate>(action.get(), "activate",
                                               [calls](GSimpleAction*, GVariant*) { ++*calls; });
  action.reset();
  // The instance took its handler along.
  EXPECT_EQ(calls.use_count(), 1);
  connection.reset();
}

// attach_function returns no handle. The handler lives as long as the action: it fires on both
// activations and is freed when the action goes.
TEST(SignalConnection, AnAttachedHandlerGoesWithItsInstance) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new("a", nullptr));
  auto calls = std::make_shared<int>(0);
  attach_function<Activate>(action.get(), "activate",
                            [calls](GSimpleAction*, GVariant*) { ++*calls; });
  g_action_activate(G_ACTION(action.get()), nullptr);
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(*calls, 2);
  action.reset();
  EXPECT_EQ(calls.use_count(), 1);
}

// own_main_context runs once for the whole suite. From then on, post_to_main, the idle and timer
// sources, and the async callbacks below all treat this thread as the owner of the default
// context.
class MainLoop : public testing::Test {
protected:
  // As the runtime does: this thread owns the default context from now on.
  static void SetUpTestSuite() { own_main_context(); }
};

// The worker posts its task and is joined before any iteration. ran_on still holds the default id
// at that point, which shows the task ran nowhere yet; it runs only when this thread iterates the
// context.
TEST_F(MainLoop, ATaskFromAnotherThreadRunsOnTheMainThreadOnly) {
  const auto main = std::this_thread::get_id();
  auto ran_on = std::make_shared<std::thread::id>();
  std::thread([ran_on] {
    post_to_main([ran_on] { *ran_on = std::this_thread::get_id(); });
  }).join();
  // Queued, not run where it was posted.
  EXPECT_EQ(*ran_on, std::thread::id());
  ASSERT_TRUE(iterate_until([&] { return *ran_on != std::thread::id(); }));
  EXPECT_EQ(*ran_on, main);
  // A use_count of 1 shows that the posted task, with its captured copy, was freed after it ran.
  EXPECT_EQ(ran_on.use_count(), 1);
}

// Posting from the owning thread runs the task inline, before post_to_main returns.
TEST_F(MainLoop, ATaskPostedOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  post_to_main([&ran] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(MainLoop, ASourceRunsOnceAndOneDroppedFirstNeverRuns) {
  auto runs = std::make_shared<int>(0);
  auto idle = run_when_idle(G_PRIORITY_DEFAULT, [runs] { ++*runs; });
  ASSERT_TRUE(iterate_until([&] { return *runs == 1; }));
  // Ten more iterations after the first run show that the idle source does not fire again.
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(*runs, 1);
  // A source that already ran may still be dropped.
  idle.reset();

  auto dropped = std::make_shared<int>(0);
  // A zero-delay timer whose handle is dropped before any iteration is freed without running.
  auto timer = run_after(0, [dropped] { ++*dropped; });
  timer.reset();
  EXPECT_EQ(dropped.use_count(), 1);
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(*dropped, 0);
}

TEST_F(MainLoop, AnAsyncCallbackIsCalledOnceAndThenFreed) {
  auto calls = std::make_shared<int>(0);
  // async_ready yields a callback and data pair in the shape GTask expects. After
  // g_task_return_boolean, the callback is reached by iterating the default context, and its
  // captured state must be freed after the one call.
  const auto ready = async_ready([calls](GObject*, GAsyncResult* result) {
    ++*calls;
    EXPECT_TRUE(g_task_propagate_boolean(G_TASK(result), nullptr));
  });
  GTask* task = g_task_new(nullptr, nullptr, ready.callback, ready.data);
  g_task_return_boolean(task, TRUE);
  g_object_unref(task);
  ASSERT_TRUE(iterate_until([&] { return *calls == 1; }));
  EXPECT_EQ(calls.use_count(), 1);
}

using detail::has_render_node;
using detail::paint_on_processor_without_gpu;

// A DRM folder holding the given device files, in a fresh scratch folder.
std::filesystem::path devices_with(std::initializer_list<const char*> names) {
  // g_dir_make_tmp replaces XXXXXX with a unique suffix and returns a newly allocated path, which
  // GCharPtr frees. Each name is created as a file holding a single newline.
  GCharPtr made(g_dir_make_tmp("qv-dri-XXXXXX", nullptr));
  std::filesystem::path folder(made.get());
  for (const char* name : names) std::ofstream(folder / name).put('\n');
  return folder;
}

// Only a renderD file counts as a GPU. card0 alone, an empty folder, or a folder that does not
// exist all read as no GPU.
TEST(EnginePainting, ARenderNodeIsWhatCountsAsAGpu) {
  struct Case {
    const char* what = "";
    std::initializer_list<const char*> files;
    bool gpu = false;
  };
  const Case cases[] = {
      {"a render node", {"card0", "renderD128"}, true},
      {"a display card alone", {"card0"}, false},
      {"an empty folder", {}, false},
  };
  for (const auto& c : cases) {
    const auto folder = devices_with(c.files);
    EXPECT_EQ(has_render_node(folder), c.gpu) << c.what;
    std::filesystem::remove_all(folder);
  }
  EXPECT_FALSE(has_render_node("/nonexistent/dri"));
}

// The variable is set to "1" only when no render node is found. A value that is already set, even
// "0", is left alone. It is cleared at the end so later tests start without it.
TEST(EnginePainting, AskedForOnlyWithoutAGpuAndNeverOverTheUsersValue) {
  constexpr const char* kName = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  const auto with_gpu = devices_with({"renderD128"});
  // Cleared first so that a value inherited from the environment cannot mask the first check.
  g_unsetenv(kName);
  paint_on_processor_without_gpu(with_gpu);
  EXPECT_EQ(g_getenv(kName), nullptr);
  paint_on_processor_without_gpu("/nonexistent/dri");
  EXPECT_STREQ(g_getenv(kName), "1");
  g_setenv(kName, "0", TRUE);
  paint_on_processor_without_gpu("/nonexistent/dri");
  EXPECT_STREQ(g_getenv(kName), "0");
  g_unsetenv(kName);
  std::filesystem::remove_all(with_gpu);
}

using detail::CollectionQuiet;
using detail::GarbageAfterAnswers;
using detail::UncollectedAnswers;
using detail::wait_before_collecting;
using std::chrono::milliseconds;

TEST(GarbageAfterAnswers, WaitsForTheAnswerAndTheUsersPause) {
  const auto t0 = detail::CollectionClock::now();
  const auto at = [t0](int ms) { return t0 + milliseconds(ms); };
  // In these rows, the three durations act as the wait after the last answer (3500 ms), the pause
  // after input (1000 ms), and the cap counted from the first answer (10000 ms).
  const CollectionQuiet quiet{milliseconds(3500), milliseconds(1000), milliseconds(10000)};
  struct Case {
    const char* what = "";
    int first = 0;
    int last = 0;
    std::optional<int> input;
    int now = 0;
    int wait = 0;
  };
  // Worked rows: with the last answer at 9000 and now at 9500, the cap at 0 + 10000 leaves 500.
  // With input at 3400 and now at 3500, input + 1000 leaves 900 even though the answer wait is
  // over. With input at 10500 the cap has already passed, yet 11500 − 11000 still waits 500. Input
  // at 1000 is over by 2000, so it adds nothing.
  const Case cases[] = {
      {"an answer just came", 0, 0, {}, 0, 3500},
      {"quiet since the answer", 0, 0, {}, 3500, 0},
      {"a later answer starts the wait again", 0, 3000, {}, 3500, 3000},
      {"answers that keep coming wait at most so long", 0, 9000, {}, 9500, 500},
      {"input just now postpones", 0, 0, 3400, 3500, 900},
      {"even past the longest wait", 0, 9000, 10500, 11000, 500},
      {"old input does not", 0, 0, 1000, 3600, 0},
  };
  for (const auto& c : cases) {
    const std::optional<detail::CollectionClock::time_point> input =
        c.input ? std::optional(at(*c.input)) : std::nullopt;
    EXPECT_EQ(wait_before_collecting(at(c.now), UncollectedAnswers{at(c.first), at(c.last)}, input,
                                     quiet),
              milliseconds(c.wait))
        << c.what;
  }
  // Part of a millisecond left counts as a whole one.
  EXPECT_EQ(wait_before_collecting(t0 + std::chrono::microseconds(10), {t0, t0}, {}, quiet),
            milliseconds(3500));
}

// With 5 ms waits, two answers and an input made before any iteration are handled by one run. An
// answer after that run starts a second run. Thirty more milliseconds of iteration show nothing
// else was queued.
TEST_F(MainLoop, AnswersInOneQuietStretchShareOneCollection) {
  auto runs = std::make_shared<int>(0);
  GarbageAfterAnswers garbage([runs] { ++*runs; },
                              {milliseconds(5), milliseconds(5), milliseconds(50)});
  garbage.large_answer();
  garbage.large_answer();
  garbage.input();
  ASSERT_TRUE(iterate_until([&] { return *runs == 1; }));
  garbage.large_answer();
  ASSERT_TRUE(iterate_until([&] { return *runs == 2; }));
  // Nothing more to collect after.
  const auto until = std::chrono::steady_clock::now() + milliseconds(30);
  while (std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(*runs, 2);
}

// Leaving the scope destroys the collector before its zero-length wait can fire. The collection
// never runs, and its captured task is freed.
TEST_F(MainLoop, ACollectionDroppedBeforeItsTimeNeverRuns) {
  auto runs = std::make_shared<int>(0);
  {
    GarbageAfterAnswers garbage([runs] { ++*runs; },
                                {milliseconds(0), milliseconds(0), milliseconds(0)});
    garbage.large_answer();
  }
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(*runs, 0);
  EXPECT_EQ(runs.use_count(), 1);
}

// The name a program runs under on the session bus, per data folder.
TEST(InstanceApplicationId, KeepsDataFoldersApart) {
  // The same identifier and folder must give the same id every time, and any other folder must
  // give a different id. That includes a near-identical path and the empty path. The result must
  // start with the identifier plus ".i" and pass GLib's validity check.
  const std::string id =
      instance_application_id("com.quorvell.desktop", "/home/a/.local/share/quorvell");
  EXPECT_TRUE(id.starts_with("com.quorvell.desktop.i")) << id;
  EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
  EXPECT_EQ(instance_application_id("com.quorvell.desktop", "/home/a/.local/share/quorvell"), id);
  for (const char* other : {"/home/b/.local/share/quorvell", "/home/a/.local/share/quorvell2",
                            "/tmp/e2e/data-account/quorvell", ""}) {
    EXPECT_NE(instance_application_id("com.quorvell.desktop", other), id) << other;
  }
  // An identifier that makes no valid name still gives one, kept apart alike.
  for (const std::string& bad :
       std::vector<std::string>{"", "com.9lives.app", "a..b", std::string(300, 'a') + ".b"}) {
    const auto made = instance_application_id(bad, "/x");
    EXPECT_TRUE(g_application_id_is_valid(made.c_str())) << bad;
    EXPECT_NE(made, instance_application_id(bad, "/y"));
  }
}

} // namespace
} // namespace quorvell
