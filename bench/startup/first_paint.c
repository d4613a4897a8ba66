/* Starts a program and prints the milliseconds until the screen region at its
 * window's place shows the content it settles on, then the milliseconds until
 * its first window was mapped.
 * Usage: first_paint X Y W H TIMEOUT_MS WIN_W WIN_H -- PROGRAM ARGS...
 * While it runs it is the display's window manager: every top-level window
 * is placed at the origin at WIN_W by WIN_H before it is shown, so programs
 * that choose their own size (MiniBrowser ignores its size option) are
 * measured at the same size. The program's pid goes to stderr as "pid N" so
 * the caller can measure it. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct region_state {
  uint64_t hash;
  int flat; /* every sampled pixel has the same value */
};

static struct region_state region_state(Display* d, int x, int y, int w, int h) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  struct region_state s = {1469598103934665603ULL, 1};
  const unsigned long first = XGetPixel(img, 0, 0);
  for (int j = 0; j < h; j += 2)
    for (int i = 0; i < w; i += 2) {
      const unsigned long p = XGetPixel(img, i, j);
      if (p != first) s.flat = 0;
      s.hash ^= p;
      s.hash *= 1099511628211ULL;
    }
  XDestroyImage(img);
  return s;
}

static int redirect_refused = 0;
static int note_refusal(Display* d, XErrorEvent* e) {
  (void)d;
  if (e->error_code == BadAccess) redirect_refused = 1;
  return 0;
}

/* Answers the requests a window manager gets; returns 1 when a window was mapped. */
static int manage_windows(Display* d, int win_w, int win_h) {
  int mapped = 0;
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapRequest) {
      XMoveResizeWindow(d, ev.xmaprequest.window, 0, 0, (unsigned)win_w, (unsigned)win_h);
      XMapWindow(d, ev.xmaprequest.window);
      mapped = 1;
    } else if (ev.type == ConfigureRequest) {
      /* The size and place stay ours; the rest is granted. */
      XConfigureRequestEvent* r = &ev.xconfigurerequest;
      XWindowChanges c = {0, 0, win_w, win_h, r->border_width, r->above, r->detail};
      XConfigureWindow(d, r->window, (unsigned)(r->value_mask | CWX | CWY | CWWidth | CWHeight),
                       &c);
    }
  }
  return mapped;
}

int main(int argc, char** argv) {
  if (argc < 10 || strcmp(argv[8], "--") != 0) {
    fprintf(stderr, "usage: first_paint X Y W H TIMEOUT_MS WIN_W WIN_H -- PROGRAM ARGS...\n");
    return 2;
  }
  int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  double timeout = atof(argv[5]);
  int win_w = atoi(argv[6]), win_h = atoi(argv[7]);
  Display* d = XOpenDisplay(NULL);
  if (!d) return 3;
  XSetErrorHandler(note_refusal);
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
  XSync(d, False);
  if (redirect_refused) {
    fprintf(stderr, "first_paint: another window manager runs on this display\n");
    return 4;
  }
  uint64_t before = region_state(d, x, y, w, h).hash;
  double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    /* The caller reads our output to its end; the program must not hold it open. */
    freopen("/dev/null", "w", stdout);
    close(ConnectionNumber(d));
    execvp(argv[9], argv + 9);
    _exit(127);
  }
  fprintf(stderr, "pid %d\n", (int)pid);
  /* The page counts as painted at the last change before the region held
   * still for 1.5 s: the moment it first showed its settled content. A blank
   * or half-drawn frame of the window is not taken for the page, and neither
   * is a region of one flat colour, however long it holds: an empty window
   * or a page's bare background. */
  uint64_t last = before;
  double changed_at = -1, mapped_at = -1;
  int last_flat = 1;
  while (now_ms() - start < timeout) {
    if (manage_windows(d, win_w, win_h) && mapped_at < 0) mapped_at = now_ms() - start;
    struct region_state cur = region_state(d, x, y, w, h);
    double t = now_ms();
    if (cur.hash != last) {
      changed_at = t;
      last = cur.hash;
      last_flat = cur.flat;
    } else if (changed_at >= 0 && !last_flat && t - changed_at >= 1500) {
      printf("%.0f %.0f\n", changed_at - start, mapped_at);
      return 0;
    }
    usleep(2000);
  }
  printf("timeout %.0f\n", mapped_at);
  return 1;
}
