// "fs": whole-file text reading and writing within the file scope.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "shell/fs_open.hpp"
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

namespace {

const char* kReplaced = "it was replaced after its path was checked";

Unexpected<Error> open_error(const std::string& path, const std::string& why) {
  return fail("failed to open file at path: " + path + " with error: " + why);
}

// The folder the check saw, opened again without following links; a folder
// put in its place since then is refused.
Result<UniqueFd> open_checked_folder(const CheckedPath& checked) {
  auto folder = open_folder_no_follow(split_folder(checked.path).first);
  if (!folder) return open_error(checked.path, folder.error().message);
  if (checked.folder) {
    const auto now = identity_of(folder->get());
    if (!now) return open_error(checked.path, now.error().message);
    if (*now != *checked.folder) return open_error(checked.path, kReplaced);
  }
  return folder;
}

// A random suffix for a temporary name, as mkstemp makes.
std::string random_suffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string out(6, 'X');
  for (auto& c : out) c = kLetters[pick(engine)];
  return out;
}

} // namespace

Result<std::string> read_text_file(const CheckedPath& checked) {
  const std::string& path = checked.path;
  auto folder = open_checked_folder(checked);
  if (!folder) return Unexpected<Error>{std::move(folder).error()};
  const auto name = split_folder(path).second;
  // A link at the name is refused rather than followed out of the checked folder.
  const UniqueFd fd(
      ::openat(folder->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    const int e = errno;
    return open_error(path, std::strerror(e));
  }
  if (checked.entry) {
    const auto now = identity_of(fd.get());
    if (!now) return open_error(path, now.error().message);
    if (*now != *checked.entry) return open_error(path, kReplaced);
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      return fail("failed to read file at path: " + path + " with error: " + std::strerror(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (!valid_utf8(out)) return fail("stream did not contain valid UTF-8");
  // A leading byte-order mark is not part of the text.
  if (out.starts_with("\xEF\xBB\xBF")) out.erase(0, 3);
  return out;
}

Result<void> write_file_atomically(const CheckedPath& checked, std::string_view data) {
  const std::string& path = checked.path;
  // The new content goes to a temporary file in the checked folder and
  // replaces the name there in one rename, so a failed write never leaves half
  // a file and a link swapped in for the name or a folder is never followed.
  auto opened = open_checked_folder(checked);
  if (!opened) return Unexpected<Error>{std::move(opened).error()};
  const int folder = opened->get();
  const auto name = split_folder(path).second;
  std::string temp;
  UniqueFd fd;
  // New files get the usual mode, which the kernel derives from the umask.
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temp = "." + name + "." + random_suffix();
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    fd = UniqueFd(::openat(folder, temp.c_str(), kCreate, 0666));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) {
    const int e = errno;
    return open_error(path, std::strerror(e));
  }
  auto give_up = [&](int e) -> Result<void> {
    ::unlinkat(folder, temp.c_str(), 0);
    return fail("failed to write file at path: " + path + " with error: " + std::strerror(e));
  };
  // A file that is replaced keeps its mode; a link or anything else there does not lend one.
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode) && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
    return give_up(errno);
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up(errno);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return give_up(errno);
  if (::close(fd.release()) != 0) return give_up(errno);
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) return give_up(errno);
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

  // A whole text to write may be large: its call is read, checked and
  // written in a task of its own.
  bool reads_arguments_in_task(std::string_view command) const override {
    return command == "write_text_file";
  }

private:
  // Reading checks the path on the main thread and does the file work on a
  // worker, answering from there.
  void read_text_file(PluginCall& c) {
    auto path = read_string_argument(c.call, "path");
    if (!path) return c.call.responder.reject(path.error().message);
    auto resolved = scope_->check_for_open(*path, c.global_scope);
    if (!resolved) return c.call.responder.reject(resolved.error().message);
    spawn_command_task(std::move(c.call), [file = std::move(*resolved)](CommandCall& call) {
      auto text = detail::read_text_file(file);
      if (!text) return call.responder.reject(text.error().message);
      call.responder.resolve(*text);
    });
  }

  void write_text_file(PluginCall& c) {
    spawn_command_task(std::move(c.call), [scope = scope_, global_scope = std::move(c.global_scope)](
                                              CommandCall& call) {
      auto path = read_string_argument(call, "path");
      if (!path) return call.responder.reject(path.error().message);
      auto data = read_string_argument(call, "data");
      if (!data) return call.responder.reject(data.error().message);
      auto resolved = scope->check_for_open(*path, global_scope);
      if (!resolved) return call.responder.reject(resolved.error().message);
      auto written = detail::write_file_atomically(*resolved, *data);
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
