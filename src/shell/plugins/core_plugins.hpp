#pragma once
// The shell's own plug-ins: app, event, window and path.

#include <memory>
#include <vector>

#include "context/application_context.hpp"
#include "shell/plugin.hpp"

namespace quorvell {

std::vector<std::unique_ptr<Plugin>> make_core_plugins(const ApplicationContext& context);

} // namespace quorvell
