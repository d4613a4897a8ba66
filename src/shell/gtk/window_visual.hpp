#pragma once
// The visual of a window that asks to be transparent. Only a compositing
// manager lets anything show through a window; where none runs, an RGBA
// visual and a clear background buy nothing and cost a frame's worth of
// software drawing per keystroke. So a window is see-through only while its
// screen is composited.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace quorvell::detail {

// What the page paints behind everything in the theme it starts in; an
// opaque window shows it until the page has drawn.
inline constexpr GdkRGBA kPageBackground{9.0 / 255, 9.0 / 255, 11.0 / 255, 1};

// While the window's screen is composited: its RGBA visual, and a clear
// background for the view, so what shows is what the page paints. Otherwise:
// the system visual and kPageBackground, with the view drawn straight onto
// the screen, not through a double buffer. The window follows its screen as a
// compositing manager starts or stops, for as long as the connection is kept.
SignalConnection follow_compositing(GtkWindow* window, WebKitWebView* view);

} // namespace quorvell::detail
