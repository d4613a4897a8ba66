#include "shell/gtk/single_instance.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <exception>

#include "platform/thread.hpp"
#include "shell/gtk/instance_name.hpp"

namespace quorvell::detail {

namespace {

[[noreturn]] void refuse(const std::string& why) {
  print_stderr("quorvell: " + why + "\n");
  exit_process(101);
}

// Hands this start's command line to the program that has the name and
// answers that program's exit status for it.
int hand_over(GApplication* app, std::vector<std::string> argv) {
  std::vector<char*> raw;
  raw.reserve(argv.size() + 1);
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  return g_application_run(app, static_cast<int>(argv.size()), raw.data());
}

// Whether a session bus is known to this process. GLib would otherwise start
// one through dbus-launch, which stays after the program ends.
bool session_bus_known() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  // Where GLib looks next, before it would start a bus of its own.
  const std::string socket = std::string(g_get_user_runtime_dir()) + "/bus";
  struct stat st {};
  return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(Claim claim) {
  const auto folder = prepare_data_folder(claim.data_folder);
  if (!folder) refuse("cannot use the data folder: " + folder.error().message);
  std::unique_ptr<SingleInstance> self(new SingleInstance);
  self->id_ = instance_application_id(claim.identifier, *folder);
  self->command_line_ = std::move(claim.command_line);

  bool named = false;
  if (session_bus_known()) {
    // A program that answers that it is closing gave up the name before it
    // answered, so the next try normally finds the name free.
    for (int attempt = 0; attempt < 3; ++attempt) {
      GObjectPtr<GtkApplication> app(
          gtk_application_new(self->id_.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
      auto* g_app = G_APPLICATION(app.get());
      GErrorPtr error;
      // A bus that refuses leaves the lock to decide alone.
      if (!g_application_register(g_app, nullptr, out_ptr(error))) break;
      if (!g_application_get_is_remote(g_app)) {
        named = g_application_get_dbus_connection(g_app) != nullptr;
        self->command_line_signal_ = connect_function<int(GApplication*, GApplicationCommandLine*)>(
            g_app, "command-line",
            [instance = self.get()](GApplication*, GApplicationCommandLine* line) {
              return instance->take_command_line(line);
            });
        self->app_ = std::move(app);
        break;
      }
      const int status = hand_over(g_app, claim.argv);
      if (status != kInstanceClosingStatus) exit_process(status);
    }
  }

  auto lock = take_instance_lock(*folder + "/" + kInstanceLockName,
                                 named ? kLockWaitAfterName : kLockWaitWithoutBus);
  if (!lock) {
    if (lock.error().code == EWOULDBLOCK) {
      refuse("another instance uses the data folder " + *folder +
             " and could not be reached; close it and start again");
    }
    refuse("cannot lock the data folder: " + lock.error().message);
  }
  self->lock_ = std::move(*lock);
  return self;
}

int SingleInstance::take_command_line(GApplicationCommandLine* line) {
  if (ending_) return kInstanceClosingStatus;
  int argc = 0;
  const GStrvPtr argv(g_application_command_line_get_arguments(line, &argc));
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv.get()[i]);
  // Nothing may throw into GLib.
  try {
    return command_line_(std::move(arguments));
  } catch (const std::exception&) {
    return 1;
  }
}

void SingleInstance::ending() {
  if (ending_) return;
  ending_ = true;
  GDBusConnection* bus =
      app_ ? g_application_get_dbus_connection(G_APPLICATION(app_.get())) : nullptr;
  if (!bus) return;
  // When this fails the name goes with the process anyway.
  GErrorPtr error;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", id_.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, out_ptr(error)));
}

SingleInstance::~SingleInstance() = default;

} // namespace quorvell::detail
