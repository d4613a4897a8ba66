#pragma once
// A TCP server on 127.0.0.1 that answers with bytes the test scripts, for
// what a regular HTTP server will not do: header bytes of 128 and more, a
// head that never comes, a reset, a body cut short.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvell::test {

struct RawReply {
  std::string bytes{};                // written once the request has been read
  std::chrono::milliseconds delay{0}; // waited before writing
  bool reset = false;                 // end with a TCP reset instead of a close
  // After `bytes` (usually none), keep the connection open, silent, until
  // the server stops.
  bool never_answer = false;
  // Waited before each byte of `bytes` after the first blank line: an answer
  // that trickles in but never stops moving.
  std::chrono::milliseconds byte_gap{0};
};

// "HTTP/1.1 <status>", the header lines, Content-Length and Connection: close,
// then the body.
std::string http_reply(const std::string& status, const std::vector<std::string>& headers,
                       const std::string& body);

// The request as it came: the head up to its blank line, then the body that
// its Content-Length announced.
struct RawRequest {
  std::string head;
  std::string body;

  std::string request_line() const { return head.substr(0, head.find("\r\n")); }
  // Each header line after the request line, as sent.
  std::vector<std::string> header_lines() const;
  // Lines whose name matches, in any letter case.
  std::vector<std::string> lines_named(const std::string& name) const;
};

// A port on 127.0.0.1 that is bound but never listened on: connecting to it
// is refused, and no other test can take it while this object lives.
class RefusingPort {
public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string url(const std::string& path = "/") const;

private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

class RawServer {
public:
  using Handler = std::function<RawReply(const RawRequest&)>;

  // With answer_before_reading, each connection gets its reply at once and
  // the handler sees an empty request.
  explicit RawServer(Handler handler, bool answer_before_reading = false);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const;
  // The server's origin without a final "/", as a web service's base address.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<RawRequest> requests() const;
  int connections() const { return connections_.load(); }
  // Every byte that each connection brought, the requests and whatever
  // followed them, in the order the connections closed. Waits until `count`
  // connections have closed (a minute at most, so a fault cannot hang).
  std::vector<std::string> wire(std::size_t count) const;

private:
  void accept_loop();
  void serve(int fd);
  bool wait_readable(int fd) const;

  Handler handler_;
  bool answer_before_reading_;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable closed_;
  std::vector<RawRequest> requests_;
  std::vector<std::string> wire_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

} // namespace quorvell::test
