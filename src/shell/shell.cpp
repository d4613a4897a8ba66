#include "shell/shell.hpp"

#include <cstdlib>

#include "shell/access.hpp"
#include "shell/bridge.hpp"
#include "shell/plugins/core_plugins.hpp"

namespace quorvell {

namespace {

// A call that is refused before its arguments were read is refused as a
// message that cannot be read, when it is one, as if the message had been
// read whole first.
std::string refusal(const CommandPayload& payload, std::string text) {
  if (const auto* unread = std::get_if<UnreadArguments>(&payload)) {
    if (auto args = read_unread_arguments(*unread); !args) return std::move(args).error().message;
  }
  return text;
}

// The plug-in's own name for a "plugin:NAME|COMMAND" call, split in two.
std::pair<std::string_view, std::string_view> plugin_command(std::string_view name) {
  const auto rest = name.substr(std::string_view("plugin:").size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {rest, {}};
  return {rest.substr(0, bar), rest.substr(bar + 1)};
}

} // namespace

namespace detail {

void call_command_handler(const CommandHandler& handler, CommandCall call) {
  guard_call(std::move(call), [&handler](CommandCall taken) -> CallOutcome {
    const std::string name = taken.name;
    // Shares the unread text, so a refused call can still be judged by it.
    const CommandPayload kept =
        std::holds_alternative<UnreadArguments>(taken.payload) ? taken.payload : CommandPayload{};
    if (handler && handler(std::move(taken))) return std::nullopt;
    return refusal(kept, "Command " + name + " not found");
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
             SetupHook setup_hook, CommandHandler command_handler, std::unique_ptr<Runtime> runtime)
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

void Shell::receive(std::string message, const CallOrigin& origin, Responder responder) {
  try {
    // Only the name is read here; the program's commands, and plug-in
    // commands that ask for it, read their arguments in their own tasks.
    auto read = read_bridge_message(std::move(message));
    if (!read) return responder.reject(std::move(read).error().message);
    CommandCall call{std::move(read->cmd), std::move(read->args), origin.window_label,
                     std::move(responder)};
    if (!origin.local && !call.name.starts_with("plugin:")) {
      return call.responder.reject(
          refusal(call.payload, "Command " + call.name +
                                    " not allowed from a page other than the program's own"));
    }
    invoke(std::move(call), origin);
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
    // Plug-in arguments are small and most handlers run here, so they are
    // read at once, before the permission check; a command that may take
    // large ones reads them in its own task.
    const auto [owner_name, command] = plugin_command(taken.name);
    const Plugin* reader = plugin(owner_name);
    if (!reader || !reader->reads_arguments_in_task(command)) {
      if (auto args = read_call_arguments(taken); !args) return args.error().message;
    }
    auto target = check_plugin_call(context_.authority, taken.name, origin);
    if (!target) {
      taken.responder.reject(refusal(taken.payload, target.error().message));
      return std::nullopt;
    }
    Plugin* owner = plugin(target->plugin);
    PluginCall plugin_call{std::move(taken),
                           target->command,
                           std::move(target->grants),
                           std::move(target->global_scope),
                           runtime_.get(),
                           &resources_};
    if (!owner || !owner->handle(plugin_call))
      return refusal(plugin_call.call.payload, "Command " + plugin_call.command + " not found");
    return std::nullopt;
  });
}

void Shell::files_dropped(const std::vector<std::string>& paths) {
  for (const auto* list : {&core_plugins_, &plugins_}) {
    for (const auto& p : *list) p->files_dropped(paths);
  }
}

void Shell::started_again(const std::vector<std::string>& arguments) {
  for (const auto* list : {&core_plugins_, &plugins_}) {
    for (const auto& p : *list) p->started_again(arguments);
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
