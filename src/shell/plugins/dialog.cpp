// "dialog": the open and save dialogs, message and confirmation boxes, and
// the page script that puts the system's boxes behind alert and confirm.
#include "shell/page/dialog.js.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/services.hpp"
#include "util/json_describe.hpp"
#include "util/utf8.hpp"

namespace quorvell {
namespace {

// Takes the value into `out` when it is of `out`'s type; never throws.
bool holds(const nlohmann::json& value, std::string& out) {
  // The overload is picked by the type of `out`, which is how optional_member checks a member
  // against the type of the field it fills.
  if (!value.is_string()) return false;
  // get_ref cannot throw here, since the type has just been checked.
  out = value.get_ref<const std::string&>();
  return true;
}

bool holds(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) return false;
  out = value.get<bool>();
  return true;
}

// Reads an optional member of the options object with its expected type;
// a missing or null member leaves `out` as it was.
template <class T>
Result<void> optional_member(const CommandCall& call, const nlohmann::json& options,
                             const char* key, const char* expected, T& out) {
  const auto it = options.find(key);
  // An absent, null or well-typed member succeeds; only a present value of another type fails. For
  // example, "title": 5 yields a message ending in " at `title`".
  if (it == options.end() || it->is_null() || holds(*it, out)) return {};
  return fail(invalid_args_message("options", call.name,
                                   invalid_type_detail(*it, expected) + " at `" + key + "`"));
}

// Reads an optional text argument of a message box.
Result<void> optional_text_argument(const CommandCall& call, const char* key, std::string& out) {
  const auto& args = call_arguments(call);
  // Arguments that are not an object act as if the key were missing, which leaves `out` at its
  // default.
  const auto it = args.is_object() ? args.find(key) : args.end();
  if (it == args.end() || it->is_null() || holds(*it, out)) return {};
  return fail(invalid_args_message(key, call.name, invalid_type_detail(*it, "a string")));
}

Result<FileDialogOptions> read_dialog_options(const CommandCall& call, bool save) {
  FileDialogOptions out;
  out.save = save;
  const auto& args = call_arguments(call);
  // With no options, or null options, the dialog gets its defaults with only `save` set.
  if (!args.is_object() || !args.contains("options") || args["options"].is_null()) return out;
  const auto& o = args["options"];
  if (!o.is_object()) {
    return fail(
        invalid_args_message("options", call.name, invalid_type_detail(o, "struct DialogOptions")));
  }
  if (auto r = optional_member(call, o, "title", "a string", out.title); !r)
    return fail(r.error().message);
  if (auto r = optional_member(call, o, "defaultPath", "a string", out.default_path); !r)
    return fail(r.error().message);
  // A save dialog never reads these three members, so their values, of any type, have no effect.
  if (!save) {
    if (auto r = optional_member(call, o, "multiple", "a boolean", out.multiple); !r)
      return fail(r.error().message);
    if (auto r = optional_member(call, o, "directory", "a boolean", out.directory); !r)
      return fail(r.error().message);
    if (auto r = optional_member(call, o, "recursive", "a boolean", out.recursive); !r)
      return fail(r.error().message);
  }
  // The first bad filter fails the whole call. For example,
  // {"name":"Images","extensions":["png",3]} fails on 3 with "extensions must be texts".
  if (auto it = o.find("filters"); it != o.end() && !it->is_null()) {
    if (!it->is_array()) {
      return fail(invalid_args_message("options", call.name,
                                       invalid_type_detail(*it, "a sequence") + " at `filters`"));
    }
    for (const auto& f : *it) {
      FileFilter filter;
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() ||
          !f.contains("extensions") || !f["extensions"].is_array()) {
        return fail(
            invalid_args_message("options", call.name, "a filter needs a `name` and `extensions`"));
      }
      filter.name = f["name"].get<std::string>();
      for (const auto& e : f["extensions"]) {
        if (!e.is_string())
          return fail(invalid_args_message("options", call.name, "extensions must be texts"));
        filter.extensions.push_back(e.get<std::string>());
      }
      out.filters.push_back(std::move(filter));
    }
  }
  return out;
}

// The box's kind: "warning" and "error" have their own, any other text is
// a plain message.
Result<MessageKind> read_kind(const CommandCall& call) {
  std::string kind;
  // A kind of the wrong type fails. A missing kind leaves the text empty, which gives Info.
  if (auto read = optional_text_argument(call, "kind", kind); !read)
    return fail(read.error().message);
  if (kind == "warning") return MessageKind::Warning;
  if (kind == "error") return MessageKind::Error;
  return MessageKind::Info;
}

class DialogPlugin final : public Plugin {
public:
  explicit DialogPlugin(std::shared_ptr<FsScope> scope) : scope_(std::move(scope)) {}
  std::string_view name() const override { return "dialog"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

  // Puts the system's boxes behind alert and confirm (shell/page/dialog.js).
  std::string page_script() const override { return std::string(embedded::kDialogPageScript); }

private:
  void pick(PluginCall& c, bool save) {
    auto options = read_dialog_options(c.call, save);
    if (!options) return c.call.responder.reject(options.error().message);
    // The responder moves into a shared pointer held by the callback, so it outlives this call and
    // can answer whenever the dialog reports its paths.
    auto responder = std::make_shared<Responder>(std::move(c.call.responder));
    // The options are copied so the callback still has them after this call's own are gone.
    const auto opts = *options;
    c.shell->show_file_dialog(
        c.call.window_label, opts,
        [responder, opts, scope = scope_](std::vector<std::string> paths) {
          // The page holds paths as text; a name that is not UTF-8 cannot travel.
          for (const auto& p : paths) {
            // One path that is not UTF-8 rejects the whole answer before any path enters the
            // scope. The message shows that path with its bad bytes as U+FFFD.
            if (!is_utf8(p))
              return responder->reject(
                  "the chosen path is not valid UTF-8: " +
                  nlohmann::json(p).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
          }
          // Each chosen path becomes reachable before the page hears of it.
          for (const auto& p : paths) {
            // A chosen folder is allowed itself and then, depending on `recursive`, either its
            // whole tree or just its children. A chosen file is allowed only itself.
            if (opts.directory) {
              scope->allow(p, FsScope::Reach::Exact);
              scope->allow(p,
                           opts.recursive ? FsScope::Reach::Recursive : FsScope::Reach::Children);
            } else {
              scope->allow(p, FsScope::Reach::Exact);
            }
          }
          // No paths answer null. With `multiple` the page gets an array, even of one path;
          // otherwise it gets only the first path.
          if (paths.empty()) return responder->resolve(nullptr);
          if (opts.multiple) return responder->resolve(paths);
          responder->resolve(paths.front());
        });
  }
  void open(PluginCall& c) { pick(c, false); }
  void save(PluginCall& c) { pick(c, true); }

  void box(PluginCall& c, bool ask) {
    // The message is required, while kind, title and both button labels are optional. The first
    // argument of a wrong type rejects the call before any box is shown.
    auto message = read_string_argument(c.call, "message");
    if (!message) return c.call.responder.reject(message.error().message);
    auto kind = read_kind(c.call);
    if (!kind) return c.call.responder.reject(kind.error().message);
    MessageDialogOptions options;
    options.message = std::move(*message);
    options.ask = ask;
    options.kind = *kind;
    // Each argument name is paired with the field it fills; that field keeps its default when the
    // argument is missing or null.
    for (auto [key, out] :
         {std::pair{"title", &options.title}, std::pair{"okLabel", &options.ok_label},
          std::pair{"cancelLabel", &options.cancel_label}}) {
      if (auto read = optional_text_argument(c.call, key, *out); !read) {
        return c.call.responder.reject(read.error().message);
      }
    }
    auto responder = std::make_shared<Responder>(std::move(c.call.responder));
    c.shell->show_message_dialog(c.call.window_label, options, [responder, ask](bool ok) {
      // A confirmation answers with the callback's boolean, while a message box answers null
      // whatever the callback reports.
      if (ask) responder->resolve(ok);
      else responder->resolve(nullptr);
    });
  }
  void message(PluginCall& c) { box(c, false); }
  void confirm(PluginCall& c) { box(c, true); }

  static constexpr std::array<PluginCommand<DialogPlugin>, 4> kCommands{{
      {"open", &DialogPlugin::open},
      {"save", &DialogPlugin::save},
      {"message", &DialogPlugin::message},
      {"confirm", &DialogPlugin::confirm},
  }};

  // Each file dialog's callback holds its own copy of this pointer, which keeps the scope alive
  // for as long as the callback exists.
  std::shared_ptr<FsScope> scope_;
};

} // namespace

// The plug-in shares the scope it is given, and its file dialogs add the chosen paths to that
// scope.
std::unique_ptr<Plugin> make_dialog_plugin(std::shared_ptr<FsScope> scope) {
  return std::make_unique<DialogPlugin>(std::move(scope));
}

} // namespace quorvell
