#pragma once
// The plug-ins the program registers, besides the shell's own.

#include <memory>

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

} // namespace quorvell
