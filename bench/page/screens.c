/* A click as the X server delivers it, and the screens the window draws
 * after it, for the page benchmarks. A screen is one burst of drawing into
 * the window, as the X server's damage reports show it: the frames that
 * actually reach the X screen, whatever the engine did to make them.
 *
 *   screens settle X Y QUIET_MS MAX_MS
 *       moves the pointer to X,Y and waits until the window there has drawn
 *       nothing for QUIET_MS (at most MAX_MS); prints the screens drawn
 *       meanwhile.
 *   screens click X Y HOLD_MS RX RY RW RH QUIET_MS MAX_MS
 *       presses button 1 where the pointer is (at X,Y), releases it HOLD_MS
 *       later, as a hand does, then follows the window until it has drawn
 *       nothing for QUIET_MS (at most MAX_MS). Prints "FIRST LAST SCREENS
 *       UNTIL": the milliseconds from the release (the click the page acts
 *       on) to the first and to the last change of the region RX,RY,RW,RH on
 *       the screen ("timeout" for both when it did not change), the screens
 *       drawn from the press on, and the milliseconds from the release to
 *       the last of them; then "at" and, for each screen, the milliseconds
 *       from the release at which it began (the press's own are before it)
 *       and the share of the window it drew over, as "MS:SHARE".
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "xscreen.h"

/* Drawing closer together than this belongs to one screen: a frame reaches
 * the X server as a few requests in a row, frames come a refresh apart. */
enum { MERGE_MS = 4, MAX_SCREENS = 4096 };

struct watch {
  Display* d;
  Damage damage;
  XserverRegion drawn;  /* what the last reports covered */
  XserverRegion screen; /* what the screen being drawn covers so far */
  double window_area;
  int damage_event;
  double last_drawn; /* when the last drawing was seen, -1 for none yet */
  int screens;
  double began[MAX_SCREENS];
  double area[MAX_SCREENS]; /* the share of the window each screen drew over */
};

/* The pixels `region` covers; its rectangles do not overlap. */
static double region_area(Display* d, XserverRegion region) {
  int count = 0;
  XRectangle* rects = XFixesFetchRegion(d, region, &count);
  double area = 0;
  for (int i = 0; i < count; i++) area += (double)rects[i].width * rects[i].height;
  if (rects) XFree(rects);
  return area;
}

/* Notes the share of the window the screen drawn last covered. */
static void close_screen(struct watch* w) {
  if (w->screens > 0 && w->screens <= MAX_SCREENS)
    w->area[w->screens - 1] = region_area(w->d, w->screen) / w->window_area;
  XFixesSetRegion(w->d, w->screen, NULL, 0);
}

/* Reads the damage reports waiting; answers whether any came. */
static int drain(struct watch* w) {
  int drawn = 0;
  while (XPending(w->d)) {
    XEvent ev;
    XNextEvent(w->d, &ev);
    if (ev.type != w->damage_event + XDamageNotify) continue;
    drawn = 1;
  }
  if (!drawn) return 0;
  const double t = now_ms();
  XDamageSubtract(w->d, w->damage, None, w->drawn);
  if (w->last_drawn < 0 || t - w->last_drawn > MERGE_MS) {
    close_screen(w);
    if (w->screens < MAX_SCREENS) w->began[w->screens] = t;
    w->screens++;
  }
  XFixesUnionRegion(w->d, w->screen, w->screen, w->drawn);
  w->last_drawn = t;
  return 1;
}

/* Waits up to `ms` for the X connection to have something to read. */
static void wait_input(Display* d, double ms) {
  if (XPending(d)) return;
  struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
  poll(&fd, 1, ms < 0 ? 0 : (int)(ms + 1));
}

static int open_watch(struct watch* w, Display* d, int x, int y) {
  int error, fixes_event;
  memset(w, 0, sizeof *w);
  w->d = d;
  w->last_drawn = -1;
  if (!XDamageQueryExtension(d, &w->damage_event, &error)) {
    fprintf(stderr, "no DAMAGE extension\n");
    return 3;
  }
  if (!XFixesQueryExtension(d, &fixes_event, &error)) {
    fprintf(stderr, "no XFIXES extension\n");
    return 3;
  }
  const Window target = window_at(d, x, y);
  XWindowAttributes attributes;
  if (target == None || !XGetWindowAttributes(d, target, &attributes)) {
    fprintf(stderr, "no window at %d,%d\n", x, y);
    return 1;
  }
  w->window_area = (double)attributes.width * attributes.height;
  w->drawn = XFixesCreateRegion(d, NULL, 0);
  w->screen = XFixesCreateRegion(d, NULL, 0);
  w->damage = XDamageCreate(d, target, XDamageReportNonEmpty);
  XSync(d, False);
  return 0;
}

/* Follows the window until it has drawn nothing for `quiet` ms since `from`
 * or its last drawing, or `most` ms have passed; hashes the region after
 * each drawing when one is given, against `seen` at first. */
static void follow(struct watch* w, double from, double quiet, double most, const int* region,
                   uint64_t seen, double* first, double* last) {
  for (;;) {
    const double t = now_ms();
    const double since = w->last_drawn < from ? from : w->last_drawn;
    if (t - since >= quiet || t - from >= most) break;
    wait_input(w->d, quiet - (t - since));
    if (!drain(w) || !region) continue;
    const uint64_t cur = region_hash(w->d, region[0], region[1], region[2], region[3]);
    if (cur != seen) {
      if (*first < 0) *first = w->last_drawn - from;
      *last = w->last_drawn - from;
      seen = cur;
    }
  }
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
  struct watch w;
  if (argc == 6 && strcmp(argv[1], "settle") == 0) {
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    const int opened = open_watch(&w, d, x, y);
    if (opened != 0) return opened;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XFlush(d);
    double first = -1, last = -1;
    follow(&w, now_ms(), atof(argv[4]), atof(argv[5]), NULL, 0, &first, &last);
    printf("%d\n", w.screens);
    return 0;
  }
  if (argc == 11 && strcmp(argv[1], "click") == 0) {
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    const double hold = atof(argv[4]);
    const int region[4] = {atoi(argv[5]), atoi(argv[6]), atoi(argv[7]), atoi(argv[8])};
    const int opened = open_watch(&w, d, x, y);
    if (opened != 0) return opened;
    /* The region as it stands before the click is the one compared with. */
    const uint64_t before = region_hash(d, region[0], region[1], region[2], region[3]);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    const double pressed = now_ms();
    for (double t = pressed; t - pressed < hold; t = now_ms()) {
      wait_input(d, hold - (t - pressed));
      drain(&w);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    const double clicked = now_ms();
    double first = -1, last = -1;
    follow(&w, clicked, atof(argv[9]), atof(argv[10]), region, before, &first, &last);
    close_screen(&w);
    if (first < 0) printf("timeout timeout");
    else printf("%.2f %.2f", first, last);
    printf(" %d %.2f\nat", w.screens, w.last_drawn < 0 ? 0.0 : w.last_drawn - clicked);
    for (int i = 0; i < w.screens && i < MAX_SCREENS; i++)
      printf(" %.1f:%.3f", w.began[i] - clicked, w.area[i]);
    printf("\n");
    return 0;
  }
  fprintf(stderr, "usage: screens settle X Y QUIET_MS MAX_MS | click X Y HOLD_MS RX RY RW RH "
                  "QUIET_MS MAX_MS\n");
  return 2;
}
