// Peak memory of one large answer: the request command against a bare
// libcurl download of the same body, each in a fresh child process whose
// peak resident size (VmHWM) is read at its end. The bodies come from a
// loopback server in this process, made on the fly:
//   - plain ASCII, the reference case of a body that needs no escapes;
//   - 0x01 bytes, each of which the answer would write as a six-byte escape;
//   - fewer 0x01 bytes, whose escapes just fit the answer's bound.
//
//   request_memory_bench [body MiB, 250 by default]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <httplib.h>

#include "lib/commands/handle_api_request.hpp"

extern char** environ;

namespace {

constexpr std::size_t kMiB = 1 << 20;

// The process's peak resident size so far, in KiB.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Child side: one download, then "<peak KiB>\t<outcome>" on stdout.
int run_child(const std::string& side, const std::string& url) {
  std::string outcome;
  if (side == "curl") {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    outcome = rc == CURLE_OK ? "downloaded " + std::to_string(body.size() / kMiB) + " MiB"
                             : std::string("failed: ") + curl_easy_strerror(rc);
  } else {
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
    outcome = ok ? "answered, " + std::to_string(answer.size() / kMiB) + " MiB of JSON"
                 : "refused: " + answer;
  }
  std::printf("%ld\t%s\n", peak_kib(), outcome.c_str());
  return 0;
}

struct ChildResult {
  long peak_kib = -1;
  std::string outcome;
};

ChildResult spawn_child(const std::string& side, const std::string& url) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe";
  std::string flag = "--child";
  std::vector<char*> argv{self.data(), flag.data(), const_cast<char*>(side.c_str()),
                          const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  if (rc != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  ChildResult result;
  const auto tab = text.find('\t');
  if (tab == std::string::npos)
    return {-1, "no report (child status " + std::to_string(status) + ")"};
  result.peak_kib = std::stol(text.substr(0, tab));
  result.outcome = text.substr(tab + 1);
  while (!result.outcome.empty() && result.outcome.back() == '\n') result.outcome.pop_back();
  return result;
}

// A body of `size` copies of `byte`, written in pieces as the client reads.
void serve_body(httplib::Server& server, const std::string& path, char byte, std::size_t size) {
  server.Get(path, [byte, size](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size, "text/plain",
                             [byte](std::size_t, std::size_t length, httplib::DataSink& sink) {
                               static thread_local std::string piece;
                               piece.assign(std::min<std::size_t>(length, 1 << 16), byte);
                               return sink.write(piece.data(), piece.size());
                             });
  });
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], argv[3]);
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 250;
  const std::size_t size = mib * kMiB;
  const std::size_t bound = quorvell::ApiRequestLimits{}.max_answer_bytes;
  // Six bytes each, these control bytes just fit the answer's bound.
  const std::size_t within = bound / 6 / kMiB * kMiB;

  httplib::Server server;
  serve_body(server, "/ascii", 'a', size);
  serve_body(server, "/control", '\x01', size);
  serve_body(server, "/control-within", '\x01', within);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  struct Row {
    const char* what;
    const char* side;
    std::string path;
  };
  const std::vector<Row> rows = {
      {"bare libcurl, ASCII", "curl", "/ascii"},
      {"bare libcurl, 0x01 bytes", "curl", "/control"},
      {"command, ASCII", "command", "/ascii"},
      {"command, 0x01 bytes", "command", "/control"},
      {"command, 0x01 bytes within the bound", "command", "/control-within"},
  };
  std::printf("peak resident size (VmHWM) of one download per process; body %zu MiB, "
              "0x01 within the bound %zu MiB; answer bound %zu MiB\n",
              mib, within / kMiB, bound / kMiB);
  std::printf("  %-38s %10s %9s  %s\n", "", "peak MiB", "vs ref", "outcome");
  double reference = 0;
  for (const auto& row : rows) {
    const auto result = spawn_child(row.side, origin + row.path);
    const double peak = static_cast<double>(result.peak_kib) / 1024.0;
    if (reference == 0) reference = peak;
    std::printf("  %-38s %10.1f %8.2fx  %s\n", row.what, peak, peak / reference,
                result.outcome.c_str());
  }
  std::printf("  (reference: bare libcurl collecting the ASCII body into one string)\n");
  server.stop();
  serving.join();
  return 0;
}
