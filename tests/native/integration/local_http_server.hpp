#pragma once
// A cpp-httplib server on 127.0.0.1 with a free port, run on a thread of its
// own for the life of the object.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace quorvell::test {

template <class ServerT = httplib::Server> class LocalHttpServer {
public:
  template <class... Args>
  explicit LocalHttpServer(Args&&... args)
      : server_(std::make_unique<ServerT>(std::forward<Args>(args)...)) {}
  ~LocalHttpServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  ServerT& routes() { return *server_; }

  // Binds and starts serving; connections made from now on are answered.
  void start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() before the loop runs would be lost and the join would hang.
    for (int i = 0; i < 1000 && !server_->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  int port() const { return port_; }
  std::string origin(const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }

private:
  std::unique_ptr<ServerT> server_;
  std::thread thread_;
  int port_ = 0;
};

} // namespace quorvell::test
