#pragma once
// The file and message dialogs the plug-ins ask for, and the page's own
// alert and confirm boxes. Each dialog is modal and shown without a nested
// loop: the main loop keeps running while it waits.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/services.hpp"

namespace quorvell::detail {

// `parent` may be null; the dialog then stands alone.
void show_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      ShellServices::PathsCallback done);
void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options,
                         std::function<void(bool ok)> done);

// Shows the page's alert or confirm box over `parent` and answers the page
// when it closes; true when it took the dialog.
bool show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog);

} // namespace quorvell::detail
