// "fs": whole-file text reading and writing within the file scope.
#include "platform/files.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/task.hpp"
#include "util/json_describe.hpp"
#include "util/utf8.hpp"

namespace quorvell {

namespace detail {

namespace {

const char* kReplaced = "it was replaced after its path was checked";

Unexpected<Error> open_error(const std::string& path, const std::string& why) {
  return fail("failed to open file at path: " + path + " with error: " + why);
}

// The folder the check saw: the scope folder held since start, or the folder
// opened again without following links, a folder put in its place since then
// being refused.
Result<UniqueFd> open_checked_folder(const CheckedPath& checked) {
  auto folder = checked.base ? duplicate_fd(checked.base->get())
                             : open_folder_no_follow(split_folder(checked.path).first);
  if (!folder) return open_error(checked.path, folder.error().message);
  if (checked.folder) {
    const auto now = identity_of(folder->get());
    if (!now) return open_error(checked.path, now.error().message);
    if (*now != *checked.folder) return open_error(checked.path, kReplaced);
  }
  return folder;
}

} // namespace

Result<std::string> read_text_file(const CheckedPath& checked) {
  const std::string& path = checked.path;
  auto folder = open_checked_folder(checked);
  if (!folder) return Unexpected<Error>{std::move(folder).error()};
  // A link at the name is refused rather than followed out of the checked folder.
  const auto fd = open_for_reading_at(folder->get(), split_folder(path).second);
  if (!fd) return open_error(path, fd.error().message);
  if (checked.entry) {
    const auto now = identity_of(fd->get());
    if (!now) return open_error(path, now.error().message);
    if (*now != *checked.entry) return open_error(path, kReplaced);
  }
  auto out = read_to_end(fd->get());
  if (!out)
    return fail("failed to read file at path: " + path + " with error: " + out.error().message);
  if (!is_utf8(*out)) return fail("stream did not contain valid UTF-8");
  // A leading byte-order mark is not part of the text.
  if (out->starts_with("\xEF\xBB\xBF")) out->erase(0, 3);
  return std::move(*out);
}

Result<void> write_file_atomically(const CheckedPath& checked, std::string_view data) {
  const std::string& path = checked.path;
  // The new content goes to a temporary file in the checked folder and
  // replaces the name there in one rename, so a failed write never leaves half
  // a file and a link swapped in for the name or a folder is never followed.
  auto folder = open_checked_folder(checked);
  if (!folder) return Unexpected<Error>{std::move(folder).error()};
  const auto name = split_folder(path).second;
  auto temp = create_temp_file_at(folder->get(), name);
  if (!temp) return open_error(path, temp.error().message);
  auto replaced = replace_with_temp_file(folder->get(), std::move(*temp), name, data);
  if (!replaced) {
    return fail("failed to write file at path: " + path +
                " with error: " + replaced.error().message);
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
    spawn_command_task(std::move(c.call), [scope = scope_, global_scope = std::move(
                                                               c.global_scope)](CommandCall& call) {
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
