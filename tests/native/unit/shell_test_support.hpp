#pragma once
// Helpers of the shell tests: a call whose answer can be awaited.

#include <chrono>
#include <future>
#include <memory>

#include "shell/command_call.hpp"

namespace quorvell::testing_support {

struct Answer {
  bool ok = false;
  std::string text;
};

struct PendingAnswer {
  std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = promise->get_future();

  CommandCall call(std::string name, nlohmann::json args = nlohmann::json::object(),
                   std::string window = "main") const {
    auto p = promise;
    return CommandCall{std::move(name), std::move(args), std::move(window),
                       Responder([p](bool ok, std::string text) {
                         p->set_value({ok, std::move(text)});
                       })};
  }

  // Bounded wait: a call that never answers fails the test instead of hanging it.
  Answer get() {
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      return {false, "<no answer>"};
    }
    return future.get();
  }
};

} // namespace quorvell::testing_support
