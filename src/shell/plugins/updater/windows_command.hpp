#pragma once
// The installer's command line on Windows, built as plain data so it can be
// checked here. This system never starts it: a Windows package is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins/updater/settings.hpp"

namespace quorvell {

struct WindowsCommand {
  std::string program;            // what the shell's "open" operation starts
  std::vector<std::string> args;  // each already quoted for the program
  std::string parameters() const; // the arguments joined with single blanks
};

// One argument as the C runtime's command-line reader takes it back: left
// alone when it has no blank, tab or quote, else in double quotes with each
// quote and the backslashes before it escaped by backslashes.
std::string quote_windows_argument(std::string_view arg);

// An installer program: the mode's switches, "/UPDATE", "/ARGS" and the
// program's own start arguments, then the configured installer arguments.
WindowsCommand installer_program_command(const std::string& installer_path, InstallMode mode,
                                         const std::vector<std::string>& start_args,
                                         const std::vector<std::string>& installer_args);

// A Windows Installer package through the system's msiexec: "/i" and the
// package, the mode's switch, "/promptrestart", the configured installer
// arguments, "AUTOLAUNCHAPP=True" and "LAUNCHAPPARGS=" with the start
// arguments in double quotes. `system_root` is SYSTEMROOT, when it is set.
WindowsCommand msi_package_command(const std::string& package_path, InstallMode mode,
                                   const std::vector<std::string>& start_args,
                                   const std::vector<std::string>& installer_args,
                                   const std::optional<std::string>& system_root);

} // namespace quorvell
