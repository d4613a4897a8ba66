// "fs": whole-file text reading and writing within the file scope.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/plugins/plugins.hpp"
#include "shell/task.hpp"
#include "util/json_describe.hpp"

namespace quorvell {

namespace detail {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80) n = 0;
    else if ((c >> 5) == 0x6) n = 1;
    else if ((c >> 4) == 0xe) n = 2;
    else if ((c >> 3) == 0x1e) n = 3;
    else return false;
    if (i + n >= s.size() && n > 0) return false;
    std::uint32_t cp = n == 0 ? c : (c & (0x3fu >> n));
    for (std::size_t k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

Result<std::string> read_text_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("failed to open file at path: " + path + " with error: " + std::strerror(errno));
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return fail("failed to read file at path: " + path + " with error: " + std::strerror(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!valid_utf8(out)) return fail("stream did not contain valid UTF-8");
  // A leading byte-order mark is not part of the text.
  if (out.starts_with("\xEF\xBB\xBF")) out.erase(0, 3);
  return out;
}

Result<void> write_file_atomically(const std::string& path, std::string_view data) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  // The new content goes to a temporary file beside the target and replaces
  // it in one rename, so a failed write never leaves half a file.
  std::string temp = dir + "/." + path.substr(slash + 1) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail("failed to open file at path: " + path + " with error: " + std::strerror(errno));
  auto give_up = [&](const char* what) -> Result<void> {
    const int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::string("failed to ") + what + " file at path: " + path + " with error: " + std::strerror(e));
  };
  struct stat existing {};
  mode_t mode;
  if (::stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return give_up("write");
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up("write");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return give_up("write");
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return fail("failed to write file at path: " + path + " with error: " + std::strerror(errno));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return fail("failed to write file at path: " + path + " with error: " + std::strerror(e));
  }
  return {};
}

} // namespace detail

namespace {

class FsPlugin final : public Plugin {
public:
  explicit FsPlugin(std::shared_ptr<FsScope> scope) : scope_(std::move(scope)) {}
  std::string_view name() const override { return "fs"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

  void files_dropped(const std::vector<std::string>& paths) override {
    for (const auto& p : paths) scope_->allow_dropped(p);
  }

private:
  // Both commands check the path on the main thread and do the file work on a
  // worker, answering from there.
  void read_text_file(PluginCall& c) {
    auto path = read_string_argument(c.call, "path");
    if (!path) return c.call.responder.reject(path.error().message);
    auto resolved = scope_->check(*path, c.global_scope);
    if (!resolved) return c.call.responder.reject(resolved.error().message);
    spawn_command_task(std::move(c.call), [file = *resolved](CommandCall& call) {
      auto text = detail::read_text_file(file);
      if (!text) return call.responder.reject(text.error().message);
      call.responder.resolve(*text);
    });
  }

  void write_text_file(PluginCall& c) {
    auto path = read_string_argument(c.call, "path");
    if (!path) return c.call.responder.reject(path.error().message);
    auto data = read_string_argument(c.call, "data");
    if (!data) return c.call.responder.reject(data.error().message);
    auto resolved = scope_->check(*path, c.global_scope);
    if (!resolved) return c.call.responder.reject(resolved.error().message);
    spawn_command_task(std::move(c.call), [file = *resolved,
                                           text = std::move(*data)](CommandCall& call) {
      auto written = detail::write_file_atomically(file, text);
      if (!written) return call.responder.reject(written.error().message);
      call.responder.resolve(nullptr);
    });
  }

  static constexpr std::array<PluginCommand<FsPlugin>, 2> kCommands{{
      {"read_text_file", &FsPlugin::read_text_file},
      {"write_text_file", &FsPlugin::write_text_file},
  }};

  std::shared_ptr<FsScope> scope_;
};

} // namespace

std::unique_ptr<Plugin> make_fs_plugin(std::shared_ptr<FsScope> scope) {
  return std::make_unique<FsPlugin>(std::move(scope));
}

} // namespace quorvell
