#include "shell/gtk/window_visual.hpp"

namespace quorvell::detail {
namespace {

// A window keeps the visual it was realized with, so a shown window is made
// again for a new one: hidden for that moment, and put back where it was.
// GTK itself keeps its size and its maximized or full-screen state.
void set_visual(GtkWindow* window, GdkVisual* visual) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (gtk_widget_get_visual(widget) == visual) return;
  if (!gtk_widget_get_realized(widget)) {
    gtk_widget_set_visual(widget, visual);
    return;
  }
  const bool shown = gtk_widget_get_visible(widget);
  gint x = 0;
  gint y = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_widget_hide(widget);
  gtk_widget_unrealize(widget);
  gtk_widget_set_visual(widget, visual);
  if (!shown) return;
  gtk_window_move(window, x, y);
  gtk_widget_show(widget);
}

void apply_compositing(GtkWindow* window, WebKitWebView* view) {
  GdkScreen* screen = gtk_window_get_screen(window);
  GdkVisual* rgba = gdk_screen_is_composited(screen) ? gdk_screen_get_rgba_visual(screen) : nullptr;
  set_visual(window, rgba ? rgba : gdk_screen_get_system_visual(screen));
  // A see-through window paints nothing of its own behind the view.
  gtk_widget_set_app_paintable(GTK_WIDGET(window), rgba ? TRUE : FALSE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, rgba ? &clear : &kPageBackground);
}

} // namespace

SignalConnection follow_compositing(GtkWindow* window, WebKitWebView* view) {
  apply_compositing(window, view);
  return connect_function<void(GdkScreen*)>(
      gtk_window_get_screen(window), "composited-changed",
      [window, view](GdkScreen*) { apply_compositing(window, view); });
}

} // namespace quorvell::detail
