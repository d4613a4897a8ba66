#include "shell/shell.hpp"

#include <cstdlib>

#include "shell/access.hpp"
#include "shell/bridge.hpp"
#include "shell/plugins/core_plugins.hpp"

namespace quorvell {

namespace detail {

void call_command_handler(const CommandHandler& handler, CommandCall call) {
  guard_call(std::move(call), [&handler](CommandCall taken) -> CallOutcome {
    const std::string name = taken.name;
    if (handler && handler(std::move(taken))) return std::nullopt;
    return "Command " + name + " not found";
  });
}

} // namespace detail

ShellBuilder::ShellBuilder() = default;

ShellBuilder& ShellBuilder::add_plugin(std::unique_ptr<Plugin> plugin) {
  std::erase_if(plugins_, [&](const auto& p) { return p->name() == plugin->name(); });
  plugins_.push_back(std::move(plugin));
  return *this;
}

ShellBuilder& ShellBuilder::set_setup_hook(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

ShellBuilder& ShellBuilder::set_command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Result<std::unique_ptr<Shell>> ShellBuilder::build(ApplicationContext context,
                                                   std::unique_ptr<Runtime> runtime) {
  if (auto loop = runtime->create_event_loop(); !loop) return fail(loop.error().message);
  for (auto& plugin : plugins_) {
    const auto& sections = context.config.plugins;
    const nlohmann::json* settings = nullptr;
    if (auto it = sections.find(std::string(plugin->name())); it != sections.end()) {
      settings = &*it;
    }
    if (auto ok = plugin->init(settings, *runtime); !ok) {
      return fail("failed to initialise plugin `" + std::string(plugin->name()) +
                  "`: " + ok.error().message);
    }
  }
  return std::make_unique<Shell>(std::move(context), std::move(plugins_), std::move(setup_hook_),
                                 std::move(command_handler_), std::move(runtime));
}

Shell::Shell(ApplicationContext context, std::vector<std::unique_ptr<Plugin>> plugins,
             SetupHook setup_hook, CommandHandler command_handler,
             std::unique_ptr<Runtime> runtime)
    : context_(std::move(context)), plugins_(std::move(plugins)),
      core_plugins_(make_core_plugins(context_)), setup_hook_(std::move(setup_hook)),
      command_handler_(std::move(command_handler)), runtime_(std::move(runtime)) {}

Plugin* Shell::plugin(std::string_view name) const {
  for (const auto* list : {&plugins_, &core_plugins_}) {
    for (const auto& p : *list) {
      if (p->name() == name) return p.get();
    }
  }
  return nullptr;
}

void Shell::receive(std::string_view message, const CallOrigin& origin, Responder responder) {
  try {
    auto read = parse_bridge_message(message);
    if (!read) return responder.reject(std::move(read).error().message);
    if (!origin.local && !read->cmd.starts_with("plugin:")) {
      return responder.reject("Command " + read->cmd +
                              " not allowed from a page other than the program's own");
    }
    invoke(CommandCall{std::move(read->cmd), std::move(read->args), origin.window_label,
                       std::move(responder)},
           origin);
  } catch (...) {
    // Only reading the message can get here; the call has not left yet.
    responder.reject(failure_text(std::current_exception()));
  }
}

void Shell::invoke(CommandCall call, const CallOrigin& origin) {
  if (!call.name.starts_with("plugin:")) {
    detail::call_command_handler(command_handler_, std::move(call));
    return;
  }
  detail::guard_call(std::move(call), [&](CommandCall taken) -> detail::CallOutcome {
    auto target = check_plugin_call(context_.authority, taken.name, origin);
    if (!target) {
      taken.responder.reject(target.error().message);
      return std::nullopt;
    }
    Plugin* owner = plugin(target->plugin);
    PluginCall plugin_call{std::move(taken), target->command, std::move(target->grants),
                           std::move(target->global_scope), runtime_.get()};
    if (!owner || !owner->handle(plugin_call))
      return "Command " + plugin_call.command + " not found";
    return std::nullopt;
  });
}

void Shell::files_dropped(const std::vector<std::string>& paths) {
  for (const auto* list : {&core_plugins_, &plugins_}) {
    for (const auto& p : *list) p->files_dropped(paths);
  }
}

std::string Shell::plugin_page_scripts() const {
  std::string out;
  for (const auto* list : {&core_plugins_, &plugins_}) {
    for (const auto& p : *list) {
      auto script = p->page_script();
      if (!script.empty()) out += script + "\n";
    }
  }
  return out;
}

Result<void> Shell::ready() {
  for (const auto& window : context_.config.windows) {
    if (!window.create) continue;
    if (auto made = runtime_->create_window(*this, window); !made) return made;
  }
  if (setup_hook_) return setup_hook_(*this);
  return {};
}

void Shell::run(RunEventCallback on_event) {
  runtime_->run(*this, std::move(on_event));
  // The runtime's loop ends the process; the compiler cannot see that through
  // the virtual call.
  std::abort();
}

} // namespace quorvell
