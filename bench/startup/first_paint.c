/* Starts a program and prints the milliseconds until the screen region at its
 * window's place shows the content it settles on.
 * Usage: first_paint X Y W H TIMEOUT_MS -- PROGRAM ARGS...
 * The program's pid goes to stderr as "pid N" so the caller can measure it. */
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

static uint64_t region_hash(Display* d, int x, int y, int w, int h) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  uint64_t hash = 1469598103934665603ULL;
  for (int j = 0; j < h; j += 2)
    for (int i = 0; i < w; i += 2) {
      hash ^= XGetPixel(img, i, j);
      hash *= 1099511628211ULL;
    }
  XDestroyImage(img);
  return hash;
}

int main(int argc, char** argv) {
  if (argc < 8 || strcmp(argv[6], "--") != 0) {
    fprintf(stderr, "usage: first_paint X Y W H TIMEOUT_MS -- PROGRAM ARGS...\n");
    return 2;
  }
  int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  double timeout = atof(argv[5]);
  Display* d = XOpenDisplay(NULL);
  if (!d) return 3;
  uint64_t before = region_hash(d, x, y, w, h);
  double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    /* The caller reads our output to its end; the program must not hold it open. */
    freopen("/dev/null", "w", stdout);
    execvp(argv[7], argv + 7);
    _exit(127);
  }
  fprintf(stderr, "pid %d\n", (int)pid);
  /* The page counts as painted at the last change before the region held
   * still for 1.5 s: the moment it first showed its settled content. A blank
   * or half-drawn frame of the window is not taken for the page. */
  uint64_t last = before;
  double changed_at = -1;
  while (now_ms() - start < timeout) {
    uint64_t cur = region_hash(d, x, y, w, h);
    double t = now_ms();
    if (cur != last) {
      changed_at = t;
      last = cur;
    } else if (changed_at >= 0 && t - changed_at >= 1500) {
      printf("%.0f\n", changed_at - start);
      return 0;
    }
    usleep(2000);
  }
  printf("timeout\n");
  return 1;
}
