#include <memory>
#include <optional>

#include "platform/installer.hpp"
#include "platform/process.hpp"
#include "shell/plugins/event_name.hpp"
#include "shell/plugins/updater.hpp"
#include "shell/plugins/updater/package.hpp"
#include "shell/plugins/updater/signature.hpp"
#include "shell/resource_table.hpp"
#include "shell/services.hpp"
#include "shell/task.hpp"
#include "util/json_describe.hpp"

namespace quorvell {
namespace {

// The name of the program's file inside a ZIP package.
constexpr const char* kProgramName = "quorvell";

} // namespace

UpdateTarget this_build_target() {
  auto version = parse_semver(QUORVELL_APP_VERSION);
  return UpdateTarget{version ? *version : SemVer{}, QUORVELL_UPDATE_TARGET, QUORVELL_UPDATE_ARCH};
}

Result<void> install_package(std::string_view package, std::string_view signature,
                             const UpdaterSettings& settings, const std::string& install_target) {
  if (auto good = verify_package_signature(package, settings.pubkey, signature); !good) {
    return good;
  }
  // The new file is begun only once the package has been found to hold a
  // program, and gets the program as it is unpacked.
  std::optional<FileReplacement> replacement;
  auto unpacked = unpack_program(package, kProgramName, settings.max_program_bytes,
                                 [&](std::string_view piece) -> Result<void> {
                                   if (!replacement) {
                                     auto begun = FileReplacement::begin(install_target);
                                     if (!begun) return Unexpected<Error>{begun.error()};
                                     replacement.emplace(std::move(*begun));
                                   }
                                   return replacement->write(piece);
                                 });
  if (!unpacked) return unpacked;
  if (!replacement) return fail("invalid updater binary format");
  return replacement->commit();
}

Result<void> install_update(const FoundUpdate& update, const UpdaterSettings& settings,
                            const DownloadOptions& options, const ProgressSink& progress,
                            const std::string& install_target, const ClientOptions& base) {
  auto bytes = download_package(update, settings, options, progress, base);
  if (!bytes) return Unexpected<Error>{bytes.error()};
  return install_package(*bytes, update.package.signature, settings, install_target);
}

UpdaterPlugin::UpdaterPlugin() : UpdaterPlugin(UpdaterEnvironment{this_build_target(), {}, {}}) {}

UpdaterPlugin::UpdaterPlugin(UpdaterEnvironment environment)
    : environment_(std::move(environment)) {}

Result<void> UpdaterPlugin::init(const nlohmann::json* settings, ShellServices&) {
  auto read = read_updater_settings(settings);
  if (!read) return fail(read.error().message);
  settings_ = std::move(*read);
  // Read now: once the file is replaced, the running program's own path
  // names a file that is gone.
  if (environment_.install_target.empty()) environment_.install_target = executable_path();
  // What an update that ended halfway left beside the program.
  sweep_stale_replacements(environment_.install_target);
  return {};
}

bool UpdaterPlugin::handle(PluginCall& call) {
  static constexpr std::array<PluginCommand<UpdaterPlugin>, 4> kCommands{{
      {"check", &UpdaterPlugin::check},
      {"download_and_install", &UpdaterPlugin::download_and_install},
      {"download", &UpdaterPlugin::not_supported},
      {"install", &UpdaterPlugin::not_supported},
  }};
  return run_plugin_command(*this, kCommands, call);
}

void UpdaterPlugin::check(PluginCall& c) {
  auto options = read_check_options(call_arguments(c.call), c.call.name);
  if (!options) return c.call.responder.reject(options.error().message);
  ResourceTable* resources = c.resources;
  spawn_command_task(std::move(c.call), [settings = settings_, environment = environment_,
                                         options = std::move(*options),
                                         resources](CommandCall& call) {
    auto found = check_for_update(settings, environment.target, options, environment.client_base);
    if (!found) return call.responder.reject(found.error().message);
    if (!*found) return call.responder.resolve(nullptr);
    if (!resources) return call.responder.reject("the shell keeps no resources");
    auto kept = std::make_shared<FoundUpdate>(std::move(**found));
    const auto rid = resources->add(call.window_label, kept);
    call.responder.resolve_json_text(update_metadata(*kept, rid).dump());
  });
}

void UpdaterPlugin::download_and_install(PluginCall& c) {
  const auto& args = call_arguments(c.call);
  auto rid = read_command_argument(c.call, "rid");
  if (!rid) return c.call.responder.reject(rid.error().message);
  if (!rid->is_number_unsigned()) {
    return c.call.responder.reject(
        invalid_args_message("rid", c.call.name, invalid_type_detail(*rid, "u32")));
  }
  auto found = c.resources
                   ? c.resources->get<FoundUpdate>(c.call.window_label, rid->get<std::uint64_t>())
                   : nullptr;
  if (!found) {
    return c.call.responder.reject("resource id " + std::to_string(rid->get<std::uint64_t>()) +
                                   " is invalid");
  }
  auto options = read_download_options(args, c.call.name);
  if (!options) return c.call.responder.reject(options.error().message);
  // "onEvent" names the event on which the page hears the progress messages.
  std::string channel;
  if (const auto it = args.find("onEvent"); it != args.end() && !it->is_null()) {
    if (!it->is_string() || !is_event_name(it->get<std::string>())) {
      return c.call.responder.reject(
          invalid_args_message("onEvent", c.call.name, invalid_type_detail(*it, "an event name")));
    }
    channel = it->get<std::string>();
  }
  ShellServices* shell = c.shell;
  ProgressSink progress;
  if (shell && !channel.empty()) {
    progress = [shell, channel](const nlohmann::json& event) {
      shell->post_to_main([shell, channel, event] { shell->emit(channel, event); });
    };
  }
  spawn_command_task(std::move(c.call), [settings = settings_, environment = environment_, found,
                                         options = std::move(*options),
                                         progress](CommandCall& call) {
    auto done = install_update(*found, settings, options, progress, environment.install_target,
                               environment.client_base);
    if (!done) return call.responder.reject(done.error().message);
    call.responder.resolve(nullptr);
  });
}

void UpdaterPlugin::not_supported(PluginCall& c) {
  c.call.responder.reject("`" + c.command +
                          "` is not available on this system; use `download_and_install`");
}

} // namespace quorvell
