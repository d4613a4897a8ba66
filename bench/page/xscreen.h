/* What both X helpers of the page benchmarks need: a clock, a hash of a
 * region of the screen (to see that it changed) and the window under a point. */
#ifndef QUORVELL_BENCH_XSCREEN_H
#define QUORVELL_BENCH_XSCREEN_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static uint64_t region_hash(Display* d, int x, int y, int w, int h) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  if (!img) return 0;
  uint64_t hash = 1469598103934665603ULL;
  const size_t bytes = (size_t)img->bytes_per_line * (size_t)img->height;
  for (size_t i = 0; i < bytes; i++) {
    hash ^= (unsigned char)img->data[i];
    hash *= 1099511628211ULL;
  }
  XDestroyImage(img);
  return hash;
}

/* The top-level window under X,Y. */
static Window window_at(Display* d, int x, int y) {
  Window root = DefaultRootWindow(d), child = None;
  int wx, wy;
  XTranslateCoordinates(d, root, root, x, y, &wx, &wy, &child);
  return child;
}

#endif
