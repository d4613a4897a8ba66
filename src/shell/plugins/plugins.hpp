#pragma once
// The plug-ins the program registers, besides the shell's own.

#include <memory>

#include "shell/plugin.hpp"
#include "shell/plugins/deep_link.hpp"
#include "shell/plugins/updater.hpp"

namespace quorvell {

std::unique_ptr<Plugin> make_fs_plugin();
std::unique_ptr<Plugin> make_dialog_plugin();
std::unique_ptr<Plugin> make_opener_plugin();
std::unique_ptr<Plugin> make_process_plugin();
std::unique_ptr<Plugin> make_http_plugin();

} // namespace quorvell
