#pragma once
// The plug-ins the program registers, besides the shell's own.

#include <memory>
#include <string>
#include <string_view>

#include "shell/fs_scope.hpp"
#include "shell/plugin.hpp"
#include "shell/plugins/deep_link.hpp"
#include "shell/plugins/updater.hpp"

namespace quorvell {

// The file service and the dialogs share one scope: what the user picks in a
// dialog becomes reachable for the file service.
std::unique_ptr<Plugin> make_fs_plugin(std::shared_ptr<FsScope> scope);
std::unique_ptr<Plugin> make_dialog_plugin(std::shared_ptr<FsScope> scope);
std::unique_ptr<Plugin> make_opener_plugin();
std::unique_ptr<Plugin> make_process_plugin();
std::unique_ptr<Plugin> make_http_plugin();

namespace detail {

// The file service's work on a path that passed the scope check: both open
// the checked folder again without following links and refuse what was put
// in place of the checked folder (or, for a read, the checked file) since.
Result<std::string> read_text_file(const CheckedPath& checked);
Result<void> write_file_atomically(const CheckedPath& checked, std::string_view data);

} // namespace detail

} // namespace quorvell
