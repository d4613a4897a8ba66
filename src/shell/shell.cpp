#include "shell/shell.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "shell/access.hpp"
#include "shell/plugins/core_plugins.hpp"

namespace quorvell {

namespace detail {

void call_command_handler(const CommandHandler& handler, CommandCall call) {
  // The handler releases a call it does not take, which answers it with the
  // dropped-call text; hold answers back until the handler has decided.
  struct Gate {
    std::mutex mutex;
    bool deciding = true;
    std::optional<std::pair<bool, std::string>> early;
    Responder page;
  };
  auto gate = std::make_shared<Gate>();
  gate->page = std::move(call.responder);
  call.responder = Responder([gate](bool ok, std::string text) {
    std::unique_lock lock(gate->mutex);
    if (gate->deciding) {
      gate->early.emplace(ok, std::move(text));
      return;
    }
    lock.unlock();
    if (ok) gate->page.resolve_json_text(std::move(text));
    else gate->page.reject(std::move(text));
  });
  const std::string name = call.name;
  const bool taken = handler && handler(std::move(call));
  std::unique_lock lock(gate->mutex);
  gate->deciding = false;
  auto early = std::move(gate->early);
  lock.unlock();
  if (!taken) {
    gate->page.reject("Command " + name + " not found");
  } else if (early) {
    if (early->first) gate->page.resolve_json_text(std::move(early->second));
    else gate->page.reject(std::move(early->second));
  }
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

void Shell::invoke(CommandCall call, const CallOrigin& origin) {
  if (!call.name.starts_with("plugin:")) {
    detail::call_command_handler(command_handler_, std::move(call));
    return;
  }
  auto target = check_plugin_call(context_.authority, call.name, origin);
  if (!target) {
    call.responder.reject(target.error().message);
    return;
  }
  Plugin* owner = plugin(target->plugin);
  PluginCall plugin_call{std::move(call), target->command, std::move(target->grants),
                         std::move(target->global_scope), runtime_.get()};
  if (!owner || !owner->handle(plugin_call)) {
    plugin_call.call.responder.reject("Command " + plugin_call.command + " not found");
  }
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
