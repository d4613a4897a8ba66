// A transparent window's visual follows its screen's compositing, in the
// real GTK and engine on an X screen without a compositing manager (Xvfb).
// The test announces a compositing manager as one does, by owning the
// screen's _NET_WM_CM_Sn selection, and gives it up again.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// After the test's headers: the X headers define names such as None.
#include <gdk/gdkx.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine_calls.hpp"
#include "scratch_data.hpp"
#include "shell/gtk/window_visual.hpp"

namespace quorvell::detail {
namespace {

[[maybe_unused]] const bool kScratchData = test::use_scratch_data();

using test::evaluate;
using test::iterate_until;

// The engine keeps eight bits a channel.
bool same_colour(const GdkRGBA& a, const GdkRGBA& b) {
  const auto byte = [](double channel) { return std::lround(channel * 255); };
  return byte(a.red) == byte(b.red) && byte(a.green) == byte(b.green) &&
         byte(a.blue) == byte(b.blue) && byte(a.alpha) == byte(b.alpha);
}

// The window's own X window colour, which the server shows where nothing
// has been drawn yet; none when it keeps none.
std::optional<GdkRGBA> exposed_colour_of(GtkWindow* window) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  cairo_pattern_t* pattern =
      gdk_window_get_background_pattern(gtk_widget_get_window(GTK_WIDGET(window)));
  G_GNUC_END_IGNORE_DEPRECATIONS
  GdkRGBA colour{};
  if (pattern == nullptr ||
      cairo_pattern_get_rgba(pattern, &colour.red, &colour.green, &colour.blue, &colour.alpha) !=
          CAIRO_STATUS_SUCCESS)
    return std::nullopt;
  return colour;
}

bool double_buffered(GtkWindow* window) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return gtk_widget_get_double_buffered(GTK_WIDGET(window)) != FALSE;
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// The screen's pixel at the window's middle, as the X server holds it.
GdkRGBA screen_pixel_at_middle_of(GtkWindow* window) {
  GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
  gint x = 0;
  gint y = 0;
  gdk_window_get_origin(own, &x, &y);
  x += gdk_window_get_width(own) / 2;
  y += gdk_window_get_height(own) / 2;
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  GdkRGBA colour{0, 0, 0, 0};
  if (pixel == nullptr) return colour;
  const guchar* p = gdk_pixbuf_read_pixels(pixel);
  colour = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, 1};
  g_object_unref(pixel);
  return colour;
}

GdkRGBA background_of(WebKitWebView* view) {
  GdkRGBA colour{};
  webkit_web_view_get_background_color(view, &colour);
  return colour;
}

class WindowVisual : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the test needs a display";
    GdkScreen* screen = gdk_screen_get_default();
    if (!GDK_IS_X11_SCREEN(screen)) GTEST_SKIP() << "compositing is announced this way on X only";
    ASSERT_FALSE(gdk_screen_is_composited(screen)) << "a compositing manager already runs";
    ASSERT_NE(gdk_screen_get_rgba_visual(screen), nullptr);
    const std::string name =
        "_NET_WM_CM_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    selection_ = gdk_atom_intern(name.c_str(), FALSE);
    owner_ = gtk_invisible_new();
  }
  void TearDown() override {
    if (owner_) gtk_widget_destroy(owner_);
  }

  // Starts or stops a compositing manager, as far as the screen can tell.
  void set_composited(bool on) {
    gtk_selection_owner_set(on ? owner_ : nullptr, selection_, GDK_CURRENT_TIME);
    GdkScreen* screen = gdk_screen_get_default();
    ASSERT_TRUE(iterate_until([&] { return (gdk_screen_is_composited(screen) != FALSE) == on; }));
  }

  GdkAtom selection_ = GDK_NONE;
  GtkWidget* owner_ = nullptr;
};

TEST_F(WindowVisual, FollowsTheScreensCompositing) {
  GdkScreen* screen = gdk_screen_get_default();
  GdkVisual* system = gdk_screen_get_system_visual(screen);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  const GdkRGBA clear{0, 0, 0, 0};
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_window_set_default_size(window, 400, 300);

  auto connection = follow_compositing(window, view);
  EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)), system);
  EXPECT_TRUE(same_colour(background_of(view), kPageBackground));
  EXPECT_FALSE(double_buffered(window));
  webkit_web_view_load_html(view, "<p>page</p>", nullptr);
  gtk_widget_show_all(GTK_WIDGET(window));
  ASSERT_TRUE(iterate_until([&] { return !webkit_web_view_is_loading(view); }));
  EXPECT_EQ(evaluate(view, "6 * 7"), "42");
  const auto opaque = exposed_colour_of(window);
  ASSERT_TRUE(opaque.has_value());
  EXPECT_TRUE(same_colour(*opaque, kPageBackground));

  // The shown window is made again with the other visual, and goes on; the
  // see-through view is drawn through a buffer again and its window keeps
  // no colour of its own.
  set_composited(true);
  EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)), rgba);
  EXPECT_TRUE(same_colour(background_of(view), clear));
  EXPECT_TRUE(double_buffered(window));
  EXPECT_FALSE(exposed_colour_of(window).has_value());
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(window)));
  EXPECT_EQ(evaluate(view, "document.querySelector('p').textContent"), "page");

  set_composited(false);
  EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)), system);
  EXPECT_TRUE(same_colour(background_of(view), kPageBackground));
  EXPECT_FALSE(double_buffered(window));
  const auto again = exposed_colour_of(window);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(same_colour(*again, kPageBackground));
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(window)));
  EXPECT_EQ(evaluate(view, "6 * 7"), "42");

  // Once the connection goes, a change no longer reaches the window.
  connection.reset();
  set_composited(true);
  EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)), system);
  set_composited(false);
  gtk_widget_destroy(GTK_WIDGET(window));
}

// Drawn without a double buffer, the page still reaches the screen whole,
// and a change of it too.
TEST_F(WindowVisual, AnOpaqueWindowShowsThePageOnTheScreen) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_window_set_default_size(window, 400, 300);
  auto connection = follow_compositing(window, view);
  webkit_web_view_load_html(view, "<body style='margin:0;background:rgb(200,30,40)'></body>",
                            nullptr);
  gtk_widget_show_all(GTK_WIDGET(window));
  ASSERT_TRUE(iterate_until([&] { return !webkit_web_view_is_loading(view); }));
  const GdkRGBA red{200 / 255.0, 30 / 255.0, 40 / 255.0, 1};
  EXPECT_TRUE(iterate_until([&] { return same_colour(screen_pixel_at_middle_of(window), red); }));
  evaluate(view, "document.body.style.background = 'rgb(20, 160, 60)'");
  const GdkRGBA green{20 / 255.0, 160 / 255.0, 60 / 255.0, 1};
  EXPECT_TRUE(iterate_until([&] { return same_colour(screen_pixel_at_middle_of(window), green); }));
  connection.reset();
  gtk_widget_destroy(GTK_WIDGET(window));
}

// A window made while a compositing manager runs starts see-through.
TEST_F(WindowVisual, StartsSeeThroughOnACompositedScreen) {
  set_composited(true);
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  auto connection = follow_compositing(window, view);
  EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)),
            gdk_screen_get_rgba_visual(gdk_screen_get_default()));
  EXPECT_TRUE(same_colour(background_of(view), GdkRGBA{0, 0, 0, 0}));
  EXPECT_TRUE(gtk_widget_get_app_paintable(GTK_WIDGET(window)));
  EXPECT_TRUE(double_buffered(window));
  connection.reset();
  gtk_widget_destroy(GTK_WIDGET(window));
  set_composited(false);
}

} // namespace
} // namespace quorvell::detail
