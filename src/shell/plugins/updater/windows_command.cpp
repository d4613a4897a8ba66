/*
 * Builds Windows installer command lines as a program path plus arguments that are already quoted.
 * quote_windows_argument applies the C runtime's quoting rules to each free-form argument. The two
 * builders add fixed switches for the install mode, and the msiexec one also wraps the relaunch
 * arguments in a property value, doubling quotes a second time.
 */
#include "shell/plugins/updater/windows_command.hpp"

namespace quorvell {

std::string WindowsCommand::parameters() const {
  std::string out;
  for (const auto& a : args) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

std::string quote_windows_argument(std::string_view arg) {
  // An empty argument is still quoted, as "", so it is not lost when the arguments are joined.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    // Backslashes are held back until the next character shows whether they come before a quote.
    // For example, a\"b becomes "a\\\"b".
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows, so the trailing backslashes double too.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

WindowsCommand installer_program_command(const std::string& installer_path, InstallMode mode,
                                         const std::vector<std::string>& start_args,
                                         const std::vector<std::string>& installer_args) {
  WindowsCommand cmd{installer_path, {}};
  switch (mode) {
  // Basic UI adds no switches; the other two modes pass their own switch followed by /R.
  case InstallMode::Passive: cmd.args = {"/P", "/R"}; break;
  case InstallMode::Quiet: cmd.args = {"/S", "/R"}; break;
  case InstallMode::BasicUi: break;
  }
  cmd.args.emplace_back("/UPDATE");
  cmd.args.emplace_back("/ARGS");
  for (const auto& a : start_args) cmd.args.push_back(quote_windows_argument(a));
  for (const auto& a : installer_args) cmd.args.push_back(quote_windows_argument(a));
  return cmd;
}

WindowsCommand msi_package_command(const std::string& package_path, InstallMode mode,
                                   const std::vector<std::string>& start_args,
                                   const std::vector<std::string>& installer_args,
                                   const std::optional<std::string>& system_root) {
  WindowsCommand cmd;
  // With SYSTEMROOT set, for example to C:\Windows, the full path C:\Windows\System32\msiexec.exe
  // is used; otherwise the bare name is used.
  cmd.program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
  // A Windows path holds no quote, and a temporary folder may hold blanks.
  cmd.args = {"/i", "\"" + package_path + "\""};
  switch (mode) {
  case InstallMode::Passive: cmd.args.emplace_back("/passive"); break;
  case InstallMode::Quiet: cmd.args.emplace_back("/quiet"); break;
  case InstallMode::BasicUi: cmd.args.emplace_back("/qb+"); break;
  }
  cmd.args.emplace_back("/promptrestart");
  for (const auto& a : installer_args) cmd.args.push_back(quote_windows_argument(a));
  cmd.args.emplace_back("AUTOLAUNCHAPP=True");
  // The property's value is the relaunched program's own command line; within
  // msiexec's double quotes a quote is written twice.
  std::string launch;
  for (const auto& a : start_args) {
    if (!launch.empty()) launch += ' ';
    launch += quote_windows_argument(a);
  }
  std::string value;
  // A start argument a b is quoted to "a b" and doubled to ""a b"", so the property becomes
  // LAUNCHAPPARGS="""a b""".
  for (const char c : launch) value += c == '"' ? std::string("\"\"") : std::string(1, c);
  cmd.args.push_back("LAUNCHAPPARGS=\"" + value + "\"");
  return cmd;
}

} // namespace quorvell
