// Sends the same loopback requests through the request command and through a
// bare libcurl easy handle, alternating in one run, and prints the ratio of
// their medians. Each side makes a fresh handle and a fresh connection per
// request, as the command does. Three cases:
//   - a GET of a small JSON answer, the command's task body alone: the call is
//     made ready before the clock starts, as the dispatcher hands it over;
//   - the same GET through the dispatcher from the text of the page's
//     message: the name read, a thread started for the call, the arguments
//     read on it, the task, and the answer back on the calling thread; and
//     beside it the hop to a command's thread and back alone, an empty call;
//   - a POST of a 1 MiB JSON body answered with a small JSON, the command on
//     this thread from the text of the page's message to the answer's text:
//     the message read (the body after the call, as the page sends a long
//     text), the arguments, the body handed to libcurl, the answer.
// The bare side of the POST sends the same body with the same headers. Both
// bare sides do the two things without which no client could give the
// command's answer: they keep the response's header lines, which the answer
// carries, and they set the 30-second limit that the command holds every
// request to.
// The rounds run in blocks; the median of the blocks' ratios keeps a burst of
// load on a shared machine from deciding the figure. Each case's ratio is at
// most 1.10, and the output says whether the run met that.
//
//   request_bench [rounds per block] [blocks]   (the POST runs a tenth of the rounds)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "lib/commands/handle_api_request.hpp"
#include "lib/dispatch.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/call_message.hpp"
#include "shell/task.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// What a side sends; the command side takes the same as the page's message.
struct Exchange {
  std::string url;
  std::string body;         // sent with POST when not empty
  std::string content_type; // the one header the POST names
  Json req;                 // the command's argument "req"
  std::string message;      // the page's message carrying `req`
};

// The reference: one easy handle, the URL, the body and its header when there
// is one, the time limit, the answer and its header lines collected; nothing
// else. Each side answers the microseconds measured around the send alone.
double bare_curl(const Exchange& exchange) {
  std::string answer;
  std::string head;
  const auto start = Clock::now();
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  curl_easy_setopt(easy, CURLOPT_URL, exchange.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 30'000L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &head);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
  if (!exchange.body.empty()) {
    // No "Expect: 100-continue" round trip, as the command sends none.
    headers = curl_slist_append(headers, ("Content-Type: " + exchange.content_type).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(exchange.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, exchange.body.data());
  }
  const CURLcode rc = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  const double us = micros_since(start);
  if (rc != CURLE_OK || answer.empty() || head.empty()) std::abort();
  return us;
}

double command_answer(double us, bool ok, const std::string& answer) {
  if (!ok) {
    std::fprintf(stderr, "command failed: %s\n", answer.c_str());
    std::abort();
  }
  return us;
}

quorvell::Responder keep_answer(bool& ok, std::string& answer) {
  return quorvell::Responder([&](bool resolved, std::string text) {
    ok = resolved;
    answer = std::move(text);
  });
}

// The command's whole task body: reading "req", sending, decoding, writing
// the answer.
double task_body(const Exchange& exchange) {
  std::string answer;
  bool ok = false;
  quorvell::CommandCall call{"handle_api_request", Json{{"req", exchange.req}}, "main",
                             keep_answer(ok, answer)};
  const auto start = Clock::now();
  quorvell::run_handle_api_request(call);
  return command_answer(micros_since(start), ok, answer);
}

// The command from the message's text, as the bridge hands it on, to the
// answer's text, on this thread.
double from_message(const Exchange& exchange) {
  std::string answer;
  bool ok = false;
  std::string text = exchange.message;
  const auto start = Clock::now();
  auto message = quorvell::read_bridge_message(std::move(text));
  if (!message) std::abort();
  quorvell::CommandCall call{std::move(message->cmd), std::move(message->args), "main",
                             keep_answer(ok, answer)};
  quorvell::detail::run_command_task(call, &quorvell::run_handle_api_request);
  return command_answer(micros_since(start), ok, answer);
}

// The same through the dispatcher: the task runs on a thread of its own and
// the answer comes back to this one.
double dispatched(const Exchange& exchange) {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  bool ok = false;
  std::string answer;
  std::string text = exchange.message;
  const auto start = Clock::now();
  auto message = quorvell::read_bridge_message(std::move(text));
  if (!message) std::abort();
  quorvell::dispatch_command({std::move(message->cmd), std::move(message->args), "main",
                              quorvell::Responder([&](bool resolved, std::string reply) {
                                const std::lock_guard lock(mutex);
                                ok = resolved;
                                answer = std::move(reply);
                                done = true;
                                answered.notify_one();
                              })});
  std::unique_lock lock(mutex);
  answered.wait(lock, [&] { return done; });
  return command_answer(micros_since(start), ok, answer);
}

// An empty call through the same threads: the hop to a command's thread and
// the answer's way back, which no work on either side can shorten.
double hop_alone() {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  const auto start = Clock::now();
  quorvell::spawn_command_task(
      {"hop", Json::object(), "main", quorvell::Responder([&](bool, const std::string&) {
         const std::lock_guard lock(mutex);
         done = true;
         answered.notify_one();
       })},
      [](quorvell::CommandCall& call) { call.responder.resolve_json_text("null"); });
  std::unique_lock lock(mutex);
  answered.wait(lock, [&] { return done; });
  return micros_since(start);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

using Side = std::function<double(const Exchange&)>;

// The most that the command may cost against the bare handle.
constexpr double kGoal = 1.10;

void compare(const char* title, const char* label, const Exchange& exchange, const Side& command,
             int rounds, int blocks) {
  for (int i = 0; i < std::max(10, rounds / 3); ++i) {
    bare_curl(exchange);
    command(exchange);
  }
  std::vector<double> ratios, all_bare, all_command;
  for (int block = 0; block < blocks; ++block) {
    std::vector<double> bare_us, command_us;
    for (int i = 0; i < rounds; ++i) {
      // Alternate which side goes first so that neither profits from order.
      for (int side = 0; side < 2; ++side) {
        if ((side == 0) == (i % 2 == 0)) {
          bare_us.push_back(bare_curl(exchange));
        } else {
          command_us.push_back(command(exchange));
        }
      }
    }
    ratios.push_back(median(command_us) / median(bare_us));
    all_bare.insert(all_bare.end(), bare_us.begin(), bare_us.end());
    all_command.insert(all_command.end(), command_us.begin(), command_us.end());
  }
  std::printf("%s, %d blocks of %d rounds each side, medians:\n", title, blocks, rounds);
  std::printf("  bare libcurl easy handle: %8.1f us\n", median(all_bare));
  std::printf("  %-24s  %8.1f us\n", label, median(all_command));
  const double ratio = median(ratios);
  std::printf("  ratio (command / bare):   %8.3f   (blocks from %.3f to %.3f)\n", ratio,
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  std::printf("  goal <= %.2f: %s\n", kGoal, ratio <= kGoal ? "met" : "not met");
}

// The page's script writes {"cmd":NAME,"args":ARGS}, and the send flow its
// request's members in the order method, url, headers, body. A body longer
// than the bridge's parts goes after the call as it is, with an empty text
// in its place: "\n", its path, "\n", the call, "\n", the body.
std::string page_message(const Json& req) {
  const bool apart = req["body"].is_string() &&
                     req["body"].get_ref<const std::string&>().size() >
                         static_cast<std::size_t>(quorvell::bridge_protocol::kCallTextApartUnits);
  const nlohmann::ordered_json in_order = {{"method", req["method"]},
                                           {"url", req["url"]},
                                           {"headers", req["headers"]},
                                           {"body", apart ? Json("") : req["body"]}};
  auto call = R"({"cmd":"handle_api_request","args":{"req":)" + in_order.dump() + "}}";
  if (!apart) return call;
  return "\n"
         R"(["req","body"])"
         "\n" +
         call + "\n" + req["body"].get<std::string>();
}

// A JSON text of `bytes` bytes or a little more: a list of small records, as
// an upload to an API would be.
std::string json_body(std::size_t bytes) {
  std::string body = "[";
  for (int id = 1; body.size() < bytes; ++id) {
    if (id > 1) body += ',';
    body += R"({"id":)" + std::to_string(id) + R"(,"name":"item )" + std::to_string(id) +
            R"(","tags":["alpha","beta"],"price":12.5,"note":"line one\nline two"})";
  }
  return body + "]";
}

} // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  const int blocks = argc > 2 ? std::atoi(argv[2]) : 9;
  curl_global_init(CURL_GLOBAL_DEFAULT);

  httplib::Server server;
  const std::string payload = R"({"id":1,"name":"quorvell","items":[1,2,3]})";
  server.Get("/item", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(payload, "application/json");
  });
  server.Post("/items", [&](const httplib::Request& req, httplib::Response& res) {
    res.status = 201;
    res.set_content(R"({"received":)" + std::to_string(req.body.size()) + "}", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  Exchange get;
  get.url = origin + "/item";
  get.req = {
      {"method", "GET"}, {"url", get.url}, {"headers", {{"Accept", "*/*"}}}, {"body", nullptr}};
  get.message = page_message(get.req);

  Exchange post;
  post.url = origin + "/items";
  post.body = json_body(std::size_t{1} << 20);
  post.content_type = "application/json";
  post.req = {{"method", "POST"},
              {"url", post.url},
              {"headers", {{"Content-Type", post.content_type}}},
              {"body", post.body}};
  post.message = page_message(post.req);

  compare("loopback GET", "handle_api_request:", get, &task_body, rounds, blocks);
  compare("loopback GET through the dispatcher", "message to answer:", get, &dispatched, rounds,
          blocks);
  std::vector<double> hops;
  for (int i = 0; i < rounds * blocks; ++i) hops.push_back(hop_alone());
  std::printf("  of which the hop to a command's thread and back, an empty call: %.1f us\n",
              median(hops));
  char title[96];
  std::snprintf(title, sizeof title, "loopback POST of a %.2f MiB JSON body",
                static_cast<double>(post.body.size()) / (1 << 20));
  compare(title, "message to answer:", post, &from_message, std::max(1, rounds / 10), blocks);

  server.stop();
  serving.join();
  return 0;
}
