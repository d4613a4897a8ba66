#pragma once
// The page's garbage collected once the window is quiet after large answers.
//
// A large answer leaves its transient copies (the text, its re-indented form,
// the editor's old document) to the engine's collector, which lets such
// garbage reach several times what the page holds before it runs a full
// collection: after a few dozen 20 MB answers the web process held a
// gigabyte of it. The window has one full collection made (about 50 ms on
// the page's thread) once the answer has been shown and the user has paused,
// so the pause does not land in the middle of showing an answer or typing.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "shell/gtk/main_loop.hpp"

namespace quorvell::detail {

// Answers at least this long count as large.
inline constexpr std::size_t kLargeAnswerBytes = std::size_t{4} << 20;

using CollectionClock = std::chrono::steady_clock;

struct CollectionQuiet {
  // From the last large answer: showing it, and the editor's work after.
  std::chrono::milliseconds after_answer{3000};
  // From the last key press, click, scroll or drag.
  std::chrono::milliseconds after_input{1000};
  // From the first large answer not yet collected after, when more keep coming.
  std::chrono::milliseconds longest_wait{10000};
};

// The large answers since the last collection.
struct UncollectedAnswers {
  CollectionClock::time_point first;
  CollectionClock::time_point last;
};

// How long from `now` until the collection may run; zero when it may now.
std::chrono::milliseconds
wait_before_collecting(CollectionClock::time_point now, const UncollectedAnswers& answers,
                       std::optional<CollectionClock::time_point> last_input,
                       const CollectionQuiet& quiet);

// Lives on the main thread. `collect` runs once per quiet stretch after one or
// more large answers, and never once this is dropped.
class GarbageAfterAnswers {
public:
  explicit GarbageAfterAnswers(std::function<void()> collect, CollectionQuiet quiet = {});

  void large_answer();
  void input();

private:
  void arm(std::chrono::milliseconds wait);
  void fire();

  std::function<void()> collect_;
  CollectionQuiet quiet_;
  std::optional<UncollectedAnswers> answers_;
  std::optional<CollectionClock::time_point> last_input_;
  MainLoopSource timer_;
};

} // namespace quorvell::detail
