#pragma once
// The update service's settings section, read once when the shell is built.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace quorvell {

enum class InstallMode { BasicUi, Quiet, Passive };

struct UpdaterSettings {
  std::vector<std::string> endpoints; // normalised URL texts, in list order
  std::string pubkey;
  // Lets endpoints, package addresses and their redirects use plain http.
  bool dangerous_insecure_transport = false;
  InstallMode install_mode = InstallMode::Passive;
  std::vector<std::string> installer_args;
  // What a program package may be: a package larger than this is refused,
  // one that announces more before its body is read. The stripped program
  // is under 3 MiB and, unstripped with its debug information, under 50; a
  // download is held in memory until its signature is checked, so this is
  // also about the most an update takes.
  std::uint64_t max_download_bytes = std::uint64_t{64} << 20;
  // What the program unpacked from an archive may be.
  std::uint64_t max_program_bytes = std::uint64_t{64} << 20;
  // A check or download that averages fewer bytes than this per second over
  // `stall_seconds` in a row has stalled and is given up.
  long stall_bytes_per_second = 1024;
  long stall_seconds = 60;
};

// Reads the updater's settings section (null: no section). Unknown keys are
// ignored; an endpoint that is not https fails unless insecure transport is allowed.
Result<UpdaterSettings> read_updater_settings(const nlohmann::json* settings);

} // namespace quorvell
