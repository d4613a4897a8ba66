/*
 * Runs a loopback TCP server: an acceptor thread hands each connection to its own worker thread.
 * The worker reads one request head and the body its Content-Length announces, records the
 * request, and asks the handler for scripted reply bytes. It then writes them with an optional
 * delay, a byte-by-byte trickle, silence or a reset. A pipe is polled beside every socket, so one
 * byte from the destructor wakes every blocked wait before the acceptor and all workers are
 * joined. Recorded requests and per-connection byte logs share one mutex, and a condition variable
 * lets wire() wait for connections to close.
 */
#include "raw_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvell::test {
namespace {

// Casting to unsigned char first keeps bytes of 128 and up from reaching tolower as negative
// values, which tolower does not accept.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Finds the body length in a head that ends with its blank line, matching the header name in any
// letter case. It returns 0 when the header is absent, so a request with no body is complete once
// its head has arrived. stoul skips the leading space, so "Content-Length: 12" gives 12.
std::size_t content_length(const std::string& head) {
  // A temporary RawRequest is built only to reuse its line splitting on this head.
  for (const auto& line : RawRequest{head, {}}.header_lines()) {
    const auto colon = line.find(':');
    if (colon != std::string::npos && lower(line.substr(0, colon)) == "content-length") {
      return std::stoul(line.substr(colon + 1));
    }
  }
  return 0;
}

} // namespace

// Content-Length always comes after the caller's header lines and is computed from the body, so a
// 16-byte body gives "Content-Length: 16". Connection: close tells the client the socket ends with
// the reply.
std::string http_reply(const std::string& status, const std::vector<std::string>& headers,
                       const std::string& body) {
  std::string out = "HTTP/1.1 " + status + "\r\n";
  for (const auto& line : headers) out += line + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return out + body;
}

// Port 0 is left in addr, so bind lets the kernel pick a free port, which getsockname then reads
// back. Because listen is never called, connections to this port are refused.
RefusingPort::RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot bind on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
}

// Closing the socket releases the port for reuse.
RefusingPort::~RefusingPort() { close(fd_); }

std::string RefusingPort::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Starts after the first CRLF to skip the request line, then takes each line up to the next CRLF.
// It stops at an empty line, which is the blank line that ends the head, or at a line with no
// closing CRLF. For "GET / HTTP/1.1\r\nA: 1\r\n\r\n" it returns {"A: 1"}, and a head with no CRLF
// gives an empty list.
std::vector<std::string> RawRequest::header_lines() const {
  std::vector<std::string> lines;
  std::size_t start = head.find("\r\n");
  while (start != std::string::npos) {
    start += 2;
    const auto end = head.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    lines.push_back(head.substr(start, end - start));
    // start is left on the CRLF just found, so the += 2 at the top of the loop steps over it.
    start = end;
  }
  return lines;
}

std::vector<std::string> RawRequest::lines_named(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& line : header_lines()) {
    // A line with no colon is compared whole, because substr with npos takes the rest of the line.
    if (lower(line.substr(0, line.find(':'))) == lower(name)) out.push_back(line);
  }
  return out;
}

RawServer::RawServer(Handler handler, bool answer_before_reading)
    : handler_(std::move(handler)), answer_before_reading_(answer_before_reading) {
  // The read end is polled beside every socket. The destructor's single byte is never read, so it
  // keeps every later poll awake as well.
  if (pipe(wake_pipe_) != 0) throw std::runtime_error("pipe");
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 64) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  // The acceptor starts last, once every member it touches has been set.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// Because the wake byte stays in the pipe, the acceptor and every worker see wait_readable return
// false. Joining the acceptor first stops workers_ from growing while it is walked.
RawServer::~RawServer() {
  (void)!write(wake_pipe_[1], "x", 1);
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  close(listen_fd_);
  close(wake_pipe_[0]);
  close(wake_pipe_[1]);
}

std::string RawServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// The result is returned by value under the lock, because workers append to requests_
// concurrently.
std::vector<RawRequest> RawServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> RawServer::wire(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // Waits until at least count connections have closed or a minute has passed, then returns
  // whatever has been logged, which may hold fewer than count entries.
  closed_.wait_for(lock, std::chrono::minutes(1), [&] { return wire_.size() >= count; });
  return wire_;
}

// Waits until fd can be read, or the server stops (false).
bool RawServer::wait_readable(int fd) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
  // Retries whenever poll fails, for example when a signal interrupts it. With no timeout, poll
  // otherwise blocks until one of the two descriptors is ready.
  while (poll(fds, 2, -1) < 0) {
  }
  // The wake pipe wins even when fd is also readable, so a stopping server ignores pending data.
  return !(fds[1].revents & POLLIN);
}

void RawServer::accept_loop() {
  while (wait_readable(listen_fd_)) {
    const int fd = accept(listen_fd_, nullptr, nullptr);
    // A failed accept is skipped, and the loop goes back to waiting.
    if (fd < 0) continue;
    ++connections_;
    // Only this thread adds to workers_, and the destructor walks the list only after joining this
    // thread.
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void RawServer::serve(int fd) {
  std::string wire;
  RawRequest request;
  RawReply reply;
  bool answer = true;
  if (answer_before_reading_) {
    // The request is neither read nor recorded in this mode, so requests() stays empty and this
    // connection's wire entry holds only bytes read after the reply.
    reply = handler_(request);
  } else {
    std::string data;
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    // Reads until the blank line is found, then until the body reaches its announced length. For
    // example, with the blank line ending at byte 60 and Content-Length: 10, reading stops once
    // data holds 70 bytes. Any extra bytes from the last read also end up in body.
    while (head_end == std::string::npos ||
           data.size() < head_end + 4 + content_length(data.substr(0, head_end + 4))) {
      // Stopping the server, or an end of stream before the request is complete, closes the
      // connection with no reply and nothing recorded in requests_.
      if (!wait_readable(fd)) {
        answer = false;
        break;
      }
      const auto n = read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        answer = false;
        break;
      }
      data.append(buffer, static_cast<std::size_t>(n));
      wire.append(buffer, static_cast<std::size_t>(n));
      // The whole buffer is searched each time, so a blank line split across two reads is still
      // found.
      if (head_end == std::string::npos) head_end = data.find("\r\n\r\n");
    }
    if (answer) {
      request.head = data.substr(0, head_end + 4);
      request.body = data.substr(head_end + 4);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      reply = handler_(request);
    }
  }
  if (answer) {
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    // With a gap, the head goes at once and the rest a byte at a time.
    const auto head = reply.bytes.find("\r\n\r\n");
    // With a gap and a blank line present, the first piece runs through that blank line; otherwise
    // every byte goes in one piece. For example, a 40-byte head and a 5-byte body sent with a gap
    // go out as 40 bytes at once, then 5 single bytes, each after a wait.
    const std::size_t at_once =
        reply.byte_gap.count() > 0 && head != std::string::npos ? head + 4 : reply.bytes.size();
    std::size_t sent = 0;
    while (sent < reply.bytes.size()) {
      const std::size_t piece = sent < at_once ? at_once - sent : 1;
      if (sent >= at_once) std::this_thread::sleep_for(reply.byte_gap);
      const auto n = send(fd, reply.bytes.data() + sent, piece, MSG_NOSIGNAL);
      // A failed send, such as after the client has closed, stops the writing. MSG_NOSIGNAL keeps
      // the failure from raising SIGPIPE.
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  if (answer && reply.never_answer) {
    // Silent until the server stops; the client gives up on its own.
    char sink[4096];
    // Logs whatever the client still sends until it closes or the server stops.
    for (ssize_t n; wait_readable(fd) && (n = read(fd, sink, sizeof sink)) > 0;) {
      wire.append(sink, static_cast<std::size_t>(n));
    }
    answer = false;
  }
  if (answer) {
    if (reply.reset) {
      // Lingering on with a zero timeout makes close discard unsent data and send a reset instead
      // of the normal close sequence.
      linger hard{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    } else {
      // Half-closing ends the reply stream while still reading, so the client sees the end of the
      // data.
      shutdown(fd, SHUT_WR);
      // Let the client read to the end and close first, so no reset can
      // overtake the reply.
      char sink[4096];
      for (ssize_t n; wait_readable(fd) && (n = read(fd, sink, sizeof sink)) > 0;) {
        wire.append(sink, static_cast<std::size_t>(n));
      }
    }
  }
  // Every connection leaves exactly one wire entry, whether it was answered or not. The entry is
  // added only after close, so a caller of wire() sees it once the socket is gone.
  close(fd);
  std::lock_guard lock(mutex_);
  wire_.push_back(std::move(wire));
  closed_.notify_all();
}

} // namespace quorvell::test
