/*
 * Builds GTK file choosers, message boxes and the boxes for the page's alert and confirm, each
 * modal and shown without waiting. The answer comes from the dialog's "response" signal: a handler
 * bound to the caller's callback, or to the page's held script dialog, is attached before the
 * dialog is shown. Each handler takes what it needs out of its own bound state before destroying
 * the dialog, since destroying it frees the handler. A file chooser answers the picked paths,
 * empty for anything but accept. A message box answers whether OK was chosen.
 */
#include "shell/gtk/dialogs.hpp"

#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/webkit_ptr.hpp"

namespace quorvell::detail {

namespace {

using PathsCallback = ShellServices::PathsCallback;
using ResponseHandler = void(GtkDialog*, gint);

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    // The chooser takes the floating reference.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // "*" stays a match for every name; any other extension, as "txt", becomes the pattern
      // "*.txt".
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// A folder opens the chooser there; a path opens its folder with the file
// picked or, for a save, its name filled in; a bare name fills in a save.
void apply_default_path(GtkFileChooser* chooser, const std::string& p, bool save) {
  // An empty default leaves the chooser where GTK opens it.
  if (p.empty()) return;
  // Only an absolute path that names an existing folder opens the chooser inside it.
  if (g_path_is_absolute(p.c_str()) && g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
  } else if (g_path_is_absolute(p.c_str())) {
    // For "/home/u/notes.txt" the chooser opens in "/home/u"; a save fills in "notes.txt", an open
    // selects the file.
    GCharPtr dir(g_path_get_dirname(p.c_str()));
    GCharPtr base(g_path_get_basename(p.c_str()));
    gtk_file_chooser_set_current_folder(chooser, dir.get());
    if (save) gtk_file_chooser_set_current_name(chooser, base.get());
    else gtk_file_chooser_set_filename(chooser, p.c_str());
  } else if (save) {
    // A bare name only means something for a save; an open chooser ignores it.
    gtk_file_chooser_set_current_name(chooser, p.c_str());
  }
}

void on_file_chooser_response(PathsCallback& done, GtkDialog* dialog, gint response) {
  // Cancel, closing the window or Escape all leave this empty, so the caller sees no paths.
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The names are copied out of the GTK list into strings before the dialog goes.
    const GSListOfTextsPtr files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)));
    for (GSList* it = files.get(); it; it = it->next)
      paths.emplace_back(static_cast<char*>(it->data));
  }
  // Destroying the dialog frees this handler once it returns; the answer
  // comes after the dialog is gone.
  auto callback = std::move(done);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  callback(std::move(paths));
}

void on_message_dialog_response(std::function<void(bool)>& done, GtkDialog* dialog, gint response) {
  // Only the OK button gives true; Cancel, closing the box or Escape give false.
  auto callback = std::move(done);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  callback(response == GTK_RESPONSE_OK);
}

// The handler holds the page's dialog until the box closes; the engine's
// page waits for the answer in its own process meanwhile.
void on_script_dialog_response(const std::shared_ptr<WebKitScriptDialog>& script_dialog,
                               GtkDialog* box, gint response) {
  // Only a confirm box carries a yes or no; an alert is just closed.
  if (webkit_script_dialog_get_dialog_type(script_dialog.get()) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(script_dialog.get(), response == GTK_RESPONSE_OK);
  }
  // Closing the script dialog is what answers the page, and it is done before the box goes.
  webkit_script_dialog_close(script_dialog.get());
  gtk_widget_destroy(GTK_WIDGET(box));
}

// Warning and Error keep their own look even when the box asks; an Info box that asks is shown as
// a question.
GtkMessageType message_type(const MessageDialogOptions& options) {
  switch (options.kind) {
  case MessageKind::Warning: return GTK_MESSAGE_WARNING;
  case MessageKind::Error: return GTK_MESSAGE_ERROR;
  case MessageKind::Info: break;
  }
  return options.ask ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
}

} // namespace

void show_file_dialog(GtkWindow* parent, const FileDialogOptions& options, PathsCallback done) {
  // Save wins over directory: options with both give a save chooser.
  const auto action = options.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  // A toplevel: GTK's list of windows owns it until the answer destroys it.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.title.empty() ? nullptr : options.title.c_str(), parent, action, "_Cancel",
      GTK_RESPONSE_CANCEL, options.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Several paths can be picked only in an open or folder chooser; a save always answers one.
  gtk_file_chooser_set_select_multiple(chooser, options.multiple && !options.save);
  // A save onto an existing file asks before replacing it.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // Enter accepts the chooser's current choice.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, options.save);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The handler owns `done` from here until the response moves it out.
  attach_function<ResponseHandler>(dialog, "response",
                                   std::bind_front(&on_file_chooser_response, std::move(done)));
  gtk_widget_show(dialog);
}

void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options,
                         std::function<void(bool)> done) {
  // Buttons are added by hand so their labels can be set; the message goes through "%s" so a
  // percent sign in it is shown, not read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(options),
                             GTK_BUTTONS_NONE, "%s", options.message.c_str());
  if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  // A Cancel button is only added when the box asks; OK is always there and is the default, so
  // Enter confirms.
  if (options.ask) {
    gtk_dialog_add_button(GTK_DIALOG(dialog),
                          options.cancel_label.empty() ? "_Cancel" : options.cancel_label.c_str(),
                          GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog),
                        options.ok_label.empty() ? "_OK" : options.ok_label.c_str(),
                        GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  attach_function<ResponseHandler>(dialog, "response",
                                   std::bind_front(&on_message_dialog_response, std::move(done)));
  gtk_widget_show(dialog);
}

bool show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  // Prompts and any other dialog type are not handled here; false leaves them to the caller.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return false;
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                          alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                          alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
                                          webkit_script_dialog_get_message(dialog));
  gtk_window_set_modal(GTK_WINDOW(box), TRUE);
  // Shared so that the handler, which std::function copies, can hold it.
  std::shared_ptr<WebKitScriptDialog> held(webkit_script_dialog_ref(dialog), ScriptDialogUnref{});
  attach_function<ResponseHandler>(box, "response",
                                   std::bind_front(&on_script_dialog_response, std::move(held)));
  gtk_widget_show(box);
  return true;
}

} // namespace quorvell::detail
