/*
 * Starts the program. run_with registers the plugins and the command handler on a ShellBuilder,
 * builds the application context on its own named thread, picks a runtime, then builds the shell
 * and runs its loop. StartupSeams can replace the setup hook, the context builder, the thread
 * creation and the runtime, and the defaults are used wherever a seam is empty. Each startup
 * failure prints to standard error and exits with status 101.
 */
#include "lib/run.hpp"

#include <optional>

#include "lib/dispatch.hpp"
#include "lib/setup_hook.hpp"
#include "platform/process.hpp"
#include "shell/gtk/gtk_runtime.hpp"
#include "shell/plugins/plugins.hpp"

namespace quorvell {

std::vector<std::string> link_arguments(std::vector<std::string> args) {
  return without_runtime_options(std::move(args));
}

void register_plugins(ShellBuilder& builder) {
  // Both plugins get the same shared pointer, so they hold one FsScope rather than one each.
  auto scope = std::make_shared<FsScope>();
  builder.add_plugin(make_fs_plugin(scope));
  builder.add_plugin(make_dialog_plugin(scope));
  builder.add_plugin(make_opener_plugin());
  builder.add_plugin(
      std::make_unique<DeepLinkPlugin>([] { return link_arguments(process_arguments()); }));
  builder.add_plugin(std::make_unique<UpdaterPlugin>());
  builder.add_plugin(make_process_plugin());
  builder.add_plugin(make_http_plugin());
}

ApplicationContext context_thread_body(const std::function<ApplicationContext()>& build) {
  return build();
}

void run_with(StartupSeams seams) {
  ShellBuilder builder;
  register_plugins(builder);
  builder.set_setup_hook(seams.setup_hook ? std::move(seams.setup_hook) : SetupHook(&setup_hook));
  builder.set_command_handler(&dispatch_command);

  const auto build = seams.build_context ? seams.build_context
                                         : std::function<ApplicationContext()>(&build_app_context);
  std::optional<ApplicationContext> context;
  auto thread = spawn_named_thread(
      kContextThreadName, kContextThreadStackSize,
      [&] { context.emplace(context_thread_body(build)); }, seams.create_thread);
  if (!thread) {
    print_stderr("fatal error: unable to create thread with 8MiB stack: " + thread.error().message +
                 "\n");
    exit_process(101);
  }
  // A join that reports failure and a thread that never set the context both end the program here.
  if (!thread->join() || !context) {
    print_stderr("generated context failed during its creation\n");
    exit_process(101);
  }

  std::unique_ptr<Runtime> runtime;
  if (seams.make_runtime) {
    runtime = seams.make_runtime();
  } else {
    auto options = gtk_runtime_options_from_arguments(process_arguments());
    options.identifier = context->config.identifier;
    runtime = make_gtk_runtime(std::move(options));
  }
  auto build_failed = [](const std::string& why) {
    print_stderr("fatal error: error while running the application: " + why + "\n");
    exit_process(101);
  };
  std::optional<Result<std::unique_ptr<Shell>>> built;
  // An exception from build and a failed Result both take the same exit path through build_failed.
  try {
    built.emplace(builder.build(std::move(*context), std::move(runtime)));
  } catch (const std::exception& e) {
    build_failed(e.what());
  }
  auto& shell = *built;
  if (!shell) build_failed(shell.error().message);
  // Every run event, the request to exit included, is ignored.
  (*shell)->run([](Shell&, RunEvent) {});
}

void run() { run_with({}); }

} // namespace quorvell
