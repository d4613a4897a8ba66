// Whether the time the program shows agrees with libcurl's own time_total for
// the same server, within 1 ms or 10 %. The loopback server waits a known
// while before it answers, so both sides have a time to get right (on a bare
// loopback both read 0 ms, which agrees whatever the command measures). Each
// wait is sent through the request command and through a bare libcurl easy
// handle, alternating, and the medians are compared. Exits with 1 when they
// disagree.
//
//   shown_time_bench [rounds per wait]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "lib/commands/handle_api_request.hpp"

namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// libcurl's time_total for one GET, in milliseconds.
double curl_total_ms(const std::string& url) {
  std::string body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(easy);
  curl_off_t total = 0;
  curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &total);
  curl_easy_cleanup(easy);
  if (rc != CURLE_OK || body.empty()) std::abort();
  return static_cast<double>(total) / 1000.0;
}

// The time the command answers with ("25ms"), in milliseconds.
double shown_ms(const std::string& url) {
  const nlohmann::json args = {{"req",
                                {{"method", "GET"},
                                 {"url", url},
                                 {"headers", nlohmann::json::object()},
                                 {"body", nullptr}}}};
  std::string answer;
  bool ok = false;
  quorvell::CommandCall call{"handle_api_request", args, "main",
                             quorvell::Responder([&](bool resolved, std::string text) {
                               ok = resolved;
                               answer = std::move(text);
                             })};
  quorvell::run_handle_api_request(call);
  if (!ok) {
    std::fprintf(stderr, "command failed: %s\n", answer.c_str());
    std::abort();
  }
  return std::stod(nlohmann::json::parse(answer)["time"].get<std::string>());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  curl_global_init(CURL_GLOBAL_DEFAULT);

  httplib::Server server;
  // Waits the milliseconds the path names, then answers at once, head and body.
  server.Get(R"(/wait/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.matches[1].str())));
    res.set_content(R"({"waited":true})", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  bool agree = true;
  std::printf("the command's shown time against libcurl's time_total, medians of %d rounds:\n",
              rounds);
  for (const int wait : {0, 20, 200}) {
    const std::string url =
        "http://127.0.0.1:" + std::to_string(port) + "/wait/" + std::to_string(wait);
    std::vector<double> shown, curl;
    for (int i = 0; i < rounds; ++i) {
      // Alternate which side goes first so that neither profits from order.
      if (i % 2 == 0) {
        shown.push_back(shown_ms(url));
        curl.push_back(curl_total_ms(url));
      } else {
        curl.push_back(curl_total_ms(url));
        shown.push_back(shown_ms(url));
      }
    }
    const double s = median(shown);
    const double c = median(curl);
    const double allowed = std::max(1.0, 0.1 * c);
    const bool within = std::fabs(s - c) <= allowed;
    agree = agree && within;
    std::printf("  server waits %3d ms: shown %6.1f ms, time_total %8.3f ms, off by %6.3f ms "
                "(allowed %.1f): %s\n",
                wait, s, c, s - c, allowed, within ? "agrees" : "DISAGREES");
  }
  server.stop();
  serving.join();
  std::printf("goal: within 1 ms or 10 %% of time_total at every wait\n");
  return agree ? 0 : 1;
}
