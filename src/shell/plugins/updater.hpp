#pragma once
// "updater": its settings are read and checked when the shell is built. The
// check, download and install commands build on these settings.

#include <string>
#include <vector>

#include "shell/plugin.hpp"

namespace quorvell {

struct UpdaterSettings {
  std::vector<std::string> endpoints; // normalised URL texts, in list order
  std::string pubkey;
  bool dangerous_insecure_transport = false;
  std::string install_mode = "passive";
  std::vector<std::string> installer_args;
};

// Reads the updater's settings section (null: no section). Unknown keys are
// ignored; an endpoint that is not https fails unless insecure transport is allowed.
Result<UpdaterSettings> read_updater_settings(const nlohmann::json* settings);

class UpdaterPlugin final : public Plugin {
public:
  std::string_view name() const override { return "updater"; }
  Result<void> init(const nlohmann::json* settings, ShellServices& shell) override;
  const UpdaterSettings& settings() const { return settings_; }

private:
  UpdaterSettings settings_;
};

} // namespace quorvell
