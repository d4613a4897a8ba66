#pragma once
// A program command called as the page calls it, through the dispatcher, and
// the rows of a reply table for the commands that ask the web service.

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"

namespace quorvell::test {

struct CommandAnswer {
  bool ok = false;
  std::string text;
};

// Waits for the answer a minute at most, so a lost answer fails the test
// instead of hanging it.
inline CommandAnswer call_through_dispatcher(const std::string& name, nlohmann::json args) {
  std::promise<CommandAnswer> done;
  auto answered = done.get_future();
  CommandCall call{name, std::move(args), "main", Responder([&done](bool ok, std::string text) {
                     done.set_value({ok, std::move(text)});
                   })};
  EXPECT_TRUE(dispatch_command(std::move(call)));
  if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return {false, "<no answer>"};
  }
  return answered.get();
}

// What the service answers and what the command should make of it.
struct ReplyCase {
  const char* name;
  std::string status;
  std::vector<std::string> headers;
  std::string body;
  std::string expected;
};

inline const std::vector<std::string> kJsonContentType{"Content-Type: application/json"};

} // namespace quorvell::test
