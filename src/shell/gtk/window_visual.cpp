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

bool is_see_through(GtkWidget* window) {
  GdkVisual* visual = gtk_widget_get_visual(window);
  return visual != nullptr && visual == gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
}

// Where the window grows before the view has drawn there, the X server
// fills it with the view's own colour. A see-through window keeps none.
void set_exposed_colour(GtkWidget* window, WebKitWebView* view) {
  GdkWindow* own = gtk_widget_get_window(window);
  if (own == nullptr) return;
  GdkRGBA colour{};
  webkit_web_view_get_background_color(view, &colour);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (is_see_through(window)) {
    gdk_window_set_background_pattern(own, nullptr);
  } else {
    gdk_window_set_background_rgba(own, &colour);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void apply_compositing(GtkWindow* window, WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkScreen* screen = gtk_window_get_screen(window);
  GdkVisual* rgba = gdk_screen_is_composited(screen) ? gdk_screen_get_rgba_visual(screen) : nullptr;
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, rgba ? &clear : &kPageBackground);
  set_visual(window, rgba ? rgba : gdk_screen_get_system_visual(screen));
  // The view covers the whole window: the window paints nothing of its own
  // behind it. An opaque view is drawn straight onto the screen: through a
  // double buffer, GTK would make a new pixmap the size of the window at
  // every frame, clear it and fill it, which an X server drawing in memory
  // (Xvfb, a remote desktop's) pays for in fresh pages, about a frame's time
  // per keystroke. A see-through view keeps the buffer, so each frame is
  // drawn over a cleared one, not over the last.
  gtk_widget_set_app_paintable(widget, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_widget_set_double_buffered(widget, rgba ? TRUE : FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  set_exposed_colour(widget, view);
}

} // namespace

SignalConnection follow_compositing(GtkWindow* window, WebKitWebView* view) {
  // A window made again for a new visual has a new X window, whose colour is
  // set anew. The view lives inside the window, as long as it.
  attach_function<void(GtkWidget*)>(
      window, "realize", [view](GtkWidget* realized) { set_exposed_colour(realized, view); });
  apply_compositing(window, view);
  return connect_function<void(GdkScreen*)>(
      gtk_window_get_screen(window), "composited-changed",
      [window, view](GdkScreen*) { apply_compositing(window, view); });
}

} // namespace quorvell::detail
