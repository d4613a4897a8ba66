// "opener": hands web, mail and telephone addresses to the desktop's default
// handler (never to a shell), shows files in the file manager, and puts the
// link-click takeover into the page.
#include "shell/page/opener.js.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/scope.hpp"
#include "shell/services.hpp"
#include "util/json_describe.hpp"

namespace quorvell {
namespace {

class OpenerPlugin final : public Plugin {
public:
  std::string_view name() const override { return "opener"; }
  bool handle(PluginCall& call) override { return run_plugin_command(*this, kCommands, call); }

  // The link-click takeover (shell/page/opener.js).
  std::string page_script() const override { return std::string(embedded::kOpenerPageScript); }

private:
  void open_url(PluginCall& c) {
    auto url = read_string_argument(c.call, "url");
    if (!url) return c.call.responder.reject(url.error().message);
    const auto& args = call_arguments(c.call);
    std::string with;
    if (auto it = args.find("with"); it != args.end() && !it->is_null()) {
      if (!it->is_string()) {
        return c.call.responder.reject(
            invalid_args_message("with", c.call.name, invalid_type_detail(*it, "a string")));
      }
      with = it->get<std::string>();
    }
    // No value of this program's scope names a program, so a call that
    // names one is refused like any address outside the scope.
    if (!with.empty() || !url_in_scope(c.global_scope, "url", *url)) {
      return c.call.responder.reject("Not allowed to open url " + *url +
                                     (with.empty() ? "" : " with " + with));
    }
    if (auto error = c.shell->launch_default_for_uri(*url)) return c.call.responder.reject(*error);
    c.call.responder.resolve(nullptr);
  }

  void reveal_item_in_dir(PluginCall& c) {
    auto paths = read_command_argument(c.call, "paths");
    if (!paths) return c.call.responder.reject(paths.error().message);
    if (!paths->is_array() || paths->empty() ||
        !std::all_of(paths->begin(), paths->end(), [](const auto& p) { return p.is_string(); })) {
      return c.call.responder.reject(invalid_args_message(
          "paths", c.call.name, invalid_type_detail(*paths, "a non-empty list of paths")));
    }
    if (auto error = c.shell->reveal_items(paths->get<std::vector<std::string>>())) {
      return c.call.responder.reject(*error);
    }
    c.call.responder.resolve(nullptr);
  }

  static constexpr std::array<PluginCommand<OpenerPlugin>, 2> kCommands{{
      {"open_url", &OpenerPlugin::open_url},
      {"reveal_item_in_dir", &OpenerPlugin::reveal_item_in_dir},
  }};
};

} // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

} // namespace quorvell
