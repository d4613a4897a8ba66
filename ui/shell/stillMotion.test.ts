import { fireEvent } from "@testing-library/react";
import { REST_AFTER_MS, watchMotion, type MotionTimers } from "./stillMotion";

// A clock moved by hand, its timers run as it passes them.
function manualTimers() {
  let now = 0;
  const due = new Map<number, { at: number; run: () => void }>();
  let next = 1;
  const timers: MotionTimers = {
    set: (run, ms) => {
      due.set(next, { at: now + ms, run });
      return next++;
    },
    clear: (handle) => due.delete(handle as number),
    now: () => now,
  };
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const first = [...due].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!first) break;
      due.delete(first[0]);
      now = first[1].at;
      first[1].run();
    }
    now = end;
  };
  return { timers, advance };
}

let focused = true;
let visibility: DocumentVisibilityState = "visible";
let stop: () => void;
let clock: ReturnType<typeof manualTimers>;

beforeEach(() => {
  focused = true;
  visibility = "visible";
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  clock = manualTimers();
  stop = watchMotion(window, clock.timers);
});
afterEach(() => {
  stop();
  vi.restoreAllMocks();
});

const still = () => document.documentElement.dataset.motion === "still";

describe("watchMotion", () => {
  it("lets animations run while someone works in the window, and rests them once left alone", () => {
    expect(still()).toBe(false);
    clock.advance(REST_AFTER_MS - 1000);
    fireEvent.pointerMove(window);
    clock.advance(REST_AFTER_MS - 1000);
    expect(still()).toBe(false);
    clock.advance(1000);
    expect(still()).toBe(true);
    fireEvent.keyDown(window, { key: "a" });
    expect(still()).toBe(false);
  });

  it.each([
    [
      "the window loses the focus",
      () => {
        focused = false;
        fireEvent.blur(window);
      },
      () => {
        focused = true;
        fireEvent.focus(window);
      },
    ],
    [
      "the page is hidden",
      () => {
        visibility = "hidden";
        fireEvent(document, new Event("visibilitychange"));
      },
      () => {
        visibility = "visible";
        fireEvent(document, new Event("visibilitychange"));
      },
    ],
  ])("rests them at once when %s, and starts them again on its return", (_label, leave, comeBack) => {
    leave();
    expect(still()).toBe(true);
    // Input does not reach an unwatched window's animations.
    fireEvent.pointerMove(window);
    expect(still()).toBe(true);
    clock.advance(REST_AFTER_MS - 1000);
    comeBack();
    expect(still()).toBe(false);
    // The return counts as the user's: the rest is a full while away again.
    clock.advance(REST_AFTER_MS - 1);
    expect(still()).toBe(false);
  });

  it("leaves the page as it found it once stopped", () => {
    clock.advance(REST_AFTER_MS);
    expect(still()).toBe(true);
    stop();
    expect(still()).toBe(false);
    clock.advance(REST_AFTER_MS);
    fireEvent.blur(window);
    expect(still()).toBe(false);
  });
});
