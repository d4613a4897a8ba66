#pragma once
// "updater": the update check, and the download and installation of a found
// update in place of the program's own file.

#include <optional>
#include <string>

#include "net/http_client.hpp"
#include "shell/plugin.hpp"
#include "shell/plugins/updater/check.hpp"
#include "shell/plugins/updater/download.hpp"
#include "shell/plugins/updater/settings.hpp"

namespace quorvell {

// What the service works on besides its settings; tests point it elsewhere.
struct UpdaterEnvironment {
  UpdateTarget target;        // this build: its version, target and architecture
  std::string install_target; // the file an update replaces; empty: the program's own
  ClientOptions client_base;  // the starting point of every client's options
};

// This build's version and platform, from the build settings.
UpdateTarget this_build_target();

class UpdaterPlugin final : public Plugin {
public:
  UpdaterPlugin();
  explicit UpdaterPlugin(UpdaterEnvironment environment);

  std::string_view name() const override { return "updater"; }
  Result<void> init(const nlohmann::json* settings, ShellServices& shell) override;
  bool handle(PluginCall& call) override;
  const UpdaterSettings& settings() const { return settings_; }

private:
  void check(PluginCall& c);
  void download_and_install(PluginCall& c);
  void not_supported(PluginCall& c);

  UpdaterSettings settings_;
  UpdaterEnvironment environment_;
};

// The whole road of one found update on this system: download, signature
// check, then the program file replaced. Nothing is written before the
// signature is good.
Result<void> install_update(const FoundUpdate& update, const UpdaterSettings& settings,
                            const DownloadOptions& options, const ProgressSink& progress,
                            const std::string& install_target, const ClientOptions& base = {});

// The road's second half, from a downloaded package: its signature checked,
// then the program it holds written in place of `install_target`.
Result<void> install_package(std::string_view package, std::string_view signature,
                             const UpdaterSettings& settings, const std::string& install_target);

} // namespace quorvell
