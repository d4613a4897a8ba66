/* Keys as the X server delivers them, and the screen they change, for the
 * page benchmarks. Keys are sent through the XTest extension, so they reach
 * the window as a user's keys do; the region is read back from the screen,
 * so a key counts as shown only once its pixels are there.
 *
 *   xkeys focus X Y             gives the keyboard to the window at X,Y
 *   xkeys unfocus               gives the keyboard to no window
 *   xkeys hide X Y              unmaps the window at X,Y and prints its id
 *   xkeys show ID               maps that window again
 *   xkeys move X Y              moves the pointer to X,Y
 *   xkeys click X Y             moves the pointer to X,Y and presses button 1
 *   xkeys type X Y W H PACE TEXT
 *       types TEXT one key at a time; for each prints the milliseconds from
 *       sending the key to the first change of the region (or "timeout").
 *       The next key goes once the change is seen, the region has held
 *       still for SETTLE_MS and PACE milliseconds have passed since the key.
 */
#define _GNU_SOURCE
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "xscreen.h"

enum { SETTLE_MS = 20, TIMEOUT_MS = 2000 };

/* Sends one character, with Shift where its key needs it. */
static int send_char(Display* d, char c) {
  const KeySym sym = (unsigned char)c;
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return -1;
  const int shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(d, shift, False, CurrentTime);
  XFlush(d);
  return 0;
}

static void sleep_ms(double ms) {
  if (ms > 0) usleep((useconds_t)(ms * 1000));
}

static int type_text(Display* d, int x, int y, int w, int h, double pace, const char* text) {
  for (const char* c = text; *c; c++) {
    const uint64_t before = region_hash(d, x, y, w, h);
    const double sent = now_ms();
    if (send_char(d, *c) != 0) {
      fprintf(stderr, "no key for '%c'\n", *c);
      return 1;
    }
    double changed = -1;
    uint64_t last = before;
    double last_change = sent;
    for (;;) {
      const uint64_t cur = region_hash(d, x, y, w, h);
      const double t = now_ms();
      if (cur != last) {
        if (changed < 0) changed = t;
        last = cur;
        last_change = t;
      }
      const int settled = changed >= 0 && t - last_change >= SETTLE_MS && t - sent >= pace;
      if (settled || t - sent > TIMEOUT_MS) break;
      sleep_ms(0.25);
    }
    if (changed < 0) printf("timeout\n");
    else printf("%.2f\n", changed - sent);
    fflush(stdout);
  }
  return 0;
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no display\n");
    return 3;
  }
  int event, error, major, minor;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
    fprintf(stderr, "no XTest extension\n");
    return 3;
  }
  if (argc == 4 && strcmp(argv[1], "focus") == 0) {
    const Window w = window_at(d, atoi(argv[2]), atoi(argv[3]));
    if (w == None) return 1;
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "unfocus") == 0) {
    XSetInputFocus(d, None, RevertToNone, CurrentTime);
    XSync(d, False);
    return 0;
  }
  if (argc == 4 && strcmp(argv[1], "hide") == 0) {
    const Window w = window_at(d, atoi(argv[2]), atoi(argv[3]));
    if (w == None) return 1;
    XUnmapWindow(d, w);
    XSync(d, False);
    printf("%lu\n", (unsigned long)w);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "show") == 0) {
    XMapWindow(d, (Window)strtoul(argv[2], NULL, 10));
    XSync(d, False);
    return 0;
  }
  const int pointer = argc == 4 && (strcmp(argv[1], "move") == 0 || strcmp(argv[1], "click") == 0);
  if (pointer) {
    XTestFakeMotionEvent(d, -1, atoi(argv[2]), atoi(argv[3]), CurrentTime);
    if (strcmp(argv[1], "click") == 0) {
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
    }
    XSync(d, False);
    return 0;
  }
  if (argc == 8 && strcmp(argv[1], "type") == 0)
    return type_text(d, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atof(argv[6]),
                     argv[7]);
  fprintf(stderr, "usage: xkeys focus X Y | unfocus | hide X Y | show ID | move X Y | click X Y | "
                  "type X Y W H PACE TEXT\n");
  return 2;
}
