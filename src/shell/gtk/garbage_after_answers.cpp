#include "shell/gtk/garbage_after_answers.hpp"

#include <algorithm>

namespace quorvell::detail {

using std::chrono::milliseconds;

milliseconds wait_before_collecting(CollectionClock::time_point now,
                                    const UncollectedAnswers& answers,
                                    std::optional<CollectionClock::time_point> last_input,
                                    const CollectionQuiet& quiet) {
  auto until = std::min(answers.last + quiet.after_answer, answers.first + quiet.longest_wait);
  // Input always postpones: a pause while typing is what this must avoid.
  if (last_input) until = std::max(until, *last_input + quiet.after_input);
  if (until <= now) return milliseconds{0};
  // Rounded up, so the timer never fires just before the quiet time ends.
  return std::chrono::ceil<milliseconds>(until - now);
}

GarbageAfterAnswers::GarbageAfterAnswers(std::function<void()> collect, CollectionQuiet quiet)
    : collect_(std::move(collect)), quiet_(quiet) {}

void GarbageAfterAnswers::large_answer() {
  const auto now = CollectionClock::now();
  if (answers_) {
    answers_->last = now;
    // The pending timer waits out the rest when it fires.
    return;
  }
  answers_ = UncollectedAnswers{now, now};
  arm(quiet_.after_answer);
}

void GarbageAfterAnswers::input() { last_input_ = CollectionClock::now(); }

void GarbageAfterAnswers::arm(milliseconds wait) {
  // GLib lets a source be dropped from its own run, as this does from fire().
  timer_ = run_after(static_cast<guint>(wait.count()), [this] { fire(); });
}

void GarbageAfterAnswers::fire() {
  if (!answers_) return;
  const auto wait = wait_before_collecting(CollectionClock::now(), *answers_, last_input_, quiet_);
  if (wait > milliseconds{0}) {
    arm(wait);
    return;
  }
  answers_.reset();
  timer_.reset();
  collect_();
}

} // namespace quorvell::detail
