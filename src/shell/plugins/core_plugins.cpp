/*
 * Builds the shell's built-in plug-ins for app facts, page event listening, window dragging and
 * maximizing, folder look-up and closing kept resources. Each class maps command names to member
 * functions through a constexpr table that run_plugin_command searches. Each command reads its
 * arguments from the call and answers once through the call's responder, by resolving or
 * rejecting. The event plug-in also tells its native observers of each listen after it has
 * answered it.
 */
#include "shell/plugins/core_plugins.hpp"

#include "platform/user_dirs.hpp"
#include "shell/plugins/event_name.hpp"
#include "shell/resource_table.hpp"
#include "shell/services.hpp"
#include "util/json_describe.hpp"

namespace quorvell {
namespace {

// "app": what the program calls itself. The other granted commands of this
// module have no caller in the program and no handler.
class AppPlugin final : public Plugin {
public:
  // These answers are copied once at construction, so later changes to the context are not seen.
  explicit AppPlugin(const ApplicationContext& context)
      : name_(context.package.name), version_(context.package.version.to_string()),
        identifier_(context.config.identifier), kind_(read_package_kind(package_kind_marker())) {}

  std::string_view name() const override { return "app"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

private:
  void answer_name(PluginCall& c) { c.call.responder.resolve(name_); }
  void answer_version(PluginCall& c) { c.call.responder.resolve(version_); }
  void answer_identifier(PluginCall& c) { c.call.responder.resolve(identifier_); }
  // When kind_ holds no value the answer is JSON null; otherwise it is the kind's name as a
  // string.
  void answer_bundle_type(PluginCall& c) {
    c.call.responder.resolve(kind_ ? nlohmann::json(std::string(package_kind_name(*kind_)))
                                   : nlohmann::json(nullptr));
  }

  // run_plugin_command compares each name with the part after "|" and runs the first match. A
  // command not listed here makes handle return false.
  static constexpr std::array<PluginCommand<AppPlugin>, 4> kCommands{{
      {"name", &AppPlugin::answer_name},
      {"version", &AppPlugin::answer_version},
      {"identifier", &AppPlugin::answer_identifier},
      {"bundle_type", &AppPlugin::answer_bundle_type},
  }};

  std::string name_;
  std::string version_;
  std::string identifier_;
  std::optional<PackageKind> kind_;
};

// Reads a non-negative integer argument.
Result<std::uint64_t> read_id_argument(const CommandCall& call, const std::string& key) {
  // A missing or unreadable argument rejects with the reader's own message.
  auto value = read_command_argument(call, key);
  if (!value) return fail(value.error().message);
  // Only JSON unsigned integers pass, so -1, 1.5 or "7" are refused. The value is read as 64-bit
  // with no further bound.
  if (!value->is_number_unsigned()) {
    return fail(invalid_args_message(key, call.name, invalid_type_detail(*value, "u32")));
  }
  return value->get<std::uint64_t>();
}

Result<std::string> read_event_name(const CommandCall& call) {
  auto name = read_string_argument(call, "event");
  if (!name) return name;
  // An empty name is refused, as is one holding a space or a non-ASCII byte, such as "my event".
  if (!is_event_name(*name)) {
    return fail(invalid_args_message("event", call.name,
                                     "Event name must include only alphanumeric characters, "
                                     "`-`, `/`, `:` and `_`."));
  }
  return name;
}

// "event": the page's listeners. Emission is native, from the main thread.
class EventPlugin final : public Plugin, public PageListenSource {
public:
  std::string_view name() const override { return "event"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }
  void observe_page_listens(Observer observer) override {
    observers_.push_back(std::move(observer));
  }

private:
  void listen(PluginCall& c) {
    // The event name is checked before the handler id, so a call that is wrong in both reports the
    // name.
    auto event = read_event_name(c.call);
    if (!event) return c.call.responder.reject(event.error().message);
    auto handler = read_id_argument(c.call, "handler");
    if (!handler) return c.call.responder.reject(handler.error().message);
    // The page receives what shell->listen returns. Observers hear of the subscription only after
    // that answer.
    c.call.responder.resolve(c.shell->listen(c.call.window_label, *event, *handler));
    for (const auto& observer : observers_) observer(c.call.window_label, *event);
  }
  void unlisten(PluginCall& c) {
    auto event = read_event_name(c.call);
    if (!event) return c.call.responder.reject(event.error().message);
    auto id = read_id_argument(c.call, "eventId");
    if (!id) return c.call.responder.reject(id.error().message);
    // No outcome of shell->unlisten is read here, so the page receives null whether or not the id
    // was subscribed.
    c.shell->unlisten(c.call.window_label, *event, *id);
    c.call.responder.resolve(nullptr);
  }

  static constexpr std::array<PluginCommand<EventPlugin>, 2> kCommands{{
      {"listen", &EventPlugin::listen},
      {"unlisten", &EventPlugin::unlisten},
  }};

  // Observers are only added, never removed, and are called in the order they subscribed.
  std::vector<Observer> observers_;
};

// "window": only what the page's drag areas use.
class WindowPlugin final : public Plugin {
public:
  std::string_view name() const override { return "window"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

private:
  void start_dragging(PluginCall& c) {
    // A false from the shell becomes a rejection rather than an answer.
    if (c.shell->start_dragging(c.call.window_label)) return c.call.responder.resolve(nullptr);
    c.call.responder.reject("the window cannot be dragged now");
  }
  void toggle_maximize(PluginCall& c) {
    if (c.shell->toggle_maximize(c.call.window_label)) return c.call.responder.resolve(nullptr);
    c.call.responder.reject("window not found");
  }

  // The page's name for maximizing is "internal_toggle_maximize", not the member's name.
  static constexpr std::array<PluginCommand<WindowPlugin>, 2> kCommands{{
      {"start_dragging", &WindowPlugin::start_dragging},
      {"internal_toggle_maximize", &WindowPlugin::toggle_maximize},
  }};
};

// "resources": the page closes what a command kept for it (a found update).
class ResourcesPlugin final : public Plugin {
public:
  std::string_view name() const override { return "resources"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

private:
  void close(PluginCall& c) {
    auto rid = read_id_argument(c.call, "rid");
    if (!rid) return c.call.responder.reject(rid.error().message);
    // A shell with no resource table rejects the same way as an unknown id. The id is closed
    // together with the calling window's label.
    if (!c.resources || !c.resources->close(c.call.window_label, *rid)) {
      return c.call.responder.reject("resource id " + std::to_string(*rid) + " is invalid");
    }
    c.call.responder.resolve(nullptr);
  }

  static constexpr std::array<PluginCommand<ResourcesPlugin>, 1> kCommands{{
      {"close", &ResourcesPlugin::close},
  }};
};

// The folder numbers of "resolve_directory", by the file scope's folder
// variables. Zero and the numbers of folders this system has no variable for
// (the program's own, its fonts and resources) name none.
constexpr std::array<const char*, 24> kFolderVariables{
    nullptr,     "$AUDIO",     "$CACHE",   "$CONFIG",       "$DATA",     "$LOCALDATA",
    "$DOCUMENT", "$DOWNLOAD",  "$PICTURE", "$PUBLIC",       "$VIDEO",    nullptr,
    "$TEMP",     "$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG",
    "$DESKTOP",  nullptr,      nullptr,    "$HOME",         "$RUNTIME",  "$TEMPLATE"};

// "path": where the system's folders are. Only the folder look-up has a
// caller; it answers a path and touches no file.
class PathPlugin final : public Plugin {
public:
  std::string_view name() const override { return "path"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

private:
  void resolve_directory(PluginCall& c) {
    auto number = read_id_argument(c.call, "directory");
    if (!number) return c.call.responder.reject(number.error().message);
    // Numbers past the table's 24 entries, and its null slots, name no folder. For example, 3
    // reads "$CONFIG", while 0, 11 or 99 reject with "unknown path".
    const char* variable = *number < kFolderVariables.size() ? kFolderVariables[*number] : nullptr;
    // A variable for which user_folder yields no folder also ends in "unknown path".
    const auto folder = variable ? user_folder(variable) : std::nullopt;
    if (!folder) return c.call.responder.reject("unknown path");
    c.call.responder.resolve(*folder);
  }

  static constexpr std::array<PluginCommand<PathPlugin>, 1> kCommands{{
      {"resolve_directory", &PathPlugin::resolve_directory},
  }};
};

} // namespace

// The plug-ins are pushed in this fixed order and returned as they stand.
std::vector<std::unique_ptr<Plugin>> make_core_plugins(const ApplicationContext& context) {
  std::vector<std::unique_ptr<Plugin>> out;
  out.push_back(std::make_unique<AppPlugin>(context));
  out.push_back(std::make_unique<EventPlugin>());
  out.push_back(std::make_unique<WindowPlugin>());
  out.push_back(std::make_unique<PathPlugin>());
  out.push_back(std::make_unique<ResourcesPlugin>());
  return out;
}

} // namespace quorvell
