// Sends the same loopback GET through the request command and through a bare
// libcurl easy handle, alternating in one run, and prints the ratio of their
// medians (the goal is at most 1.1). Each side makes a fresh handle and a
// fresh connection per request, as the command does. The rounds run in
// blocks; the median of the blocks' ratios keeps a burst of load on a shared
// machine from deciding the figure.
//
//   request_bench [rounds per block] [blocks]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "lib/commands/handle_api_request.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The reference: one easy handle, the URL, the body collected; nothing else.
// Both sides answer the microseconds measured around the send alone.
double bare_curl(const std::string& url) {
  std::string body;
  const auto start = Clock::now();
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  if (rc != CURLE_OK || body.empty()) std::abort();
  return us;
}

// The command's whole task body: reading "req", sending, decoding, writing
// the answer. The call is made ready before the clock starts, as the
// dispatcher hands it over whole.
double command(const nlohmann::json& args) {
  std::string answer;
  bool ok = false;
  quorvell::CommandCall call{"handle_api_request", args, "main",
                             quorvell::Responder([&](bool resolved, std::string text) {
                               ok = resolved;
                               answer = std::move(text);
                             })};
  const auto start = Clock::now();
  quorvell::run_handle_api_request(call);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "command failed: %s\n", answer.c_str());
    std::abort();
  }
  return us;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/item";
  const nlohmann::json args = {
      {"req",
       {{"method", "GET"}, {"url", url}, {"headers", {{"Accept", "*/*"}}}, {"body", nullptr}}}};

  for (int i = 0; i < 200; ++i) {
    bare_curl(url);
    command(args);
  }
  std::vector<double> ratios, all_bare, all_command;
  for (int block = 0; block < blocks; ++block) {
    std::vector<double> bare_us, command_us;
    for (int i = 0; i < rounds; ++i) {
      // Alternate which side goes first so that neither profits from order.
      for (int side = 0; side < 2; ++side) {
        if ((side == 0) == (i % 2 == 0)) {
          bare_us.push_back(bare_curl(url));
        } else {
          command_us.push_back(command(args));
        }
      }
    }
    ratios.push_back(median(command_us) / median(bare_us));
    all_bare.insert(all_bare.end(), bare_us.begin(), bare_us.end());
    all_command.insert(all_command.end(), command_us.begin(), command_us.end());
  }
  server.stop();
  serving.join();

  std::printf("loopback GET, %d blocks of %d rounds each side, medians:\n", blocks, rounds);
  std::printf("  bare libcurl easy handle: %8.1f us\n", median(all_bare));
  std::printf("  handle_api_request:       %8.1f us\n", median(all_command));
  std::printf("  ratio (command / bare):   %8.3f   (goal <= 1.1; blocks from %.3f to %.3f)\n",
              median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}
