import { realTimers, type Timers } from "./frames";

// The page's looping animations are decoration, and this engine, drawing in
// software, draws the whole window again for each of their changes. They rest
// while nobody is looking: the page hidden, the window without the keyboard
// focus, or no key, press or pointer move in the window for a while. The
// root element then carries data-motion="still", which the style sheet turns
// into no animation; any of those coming back starts them again.

export const REST_AFTER_MS = 15_000;

export type MotionTimers = Timers;

const INPUT_EVENTS = ["keydown", "pointerdown", "pointermove", "wheel"] as const;

/** Watches the window and marks its root still while nobody looks; answers the function that stops watching. */
export function watchMotion(win: Window = window, timers: MotionTimers = realTimers): () => void {
  const doc = win.document;
  const root = doc.documentElement;
  let lastInput = timers.now();
  let restTimer: unknown = null;

  const show = () => {
    const idle = timers.now() - lastInput >= REST_AFTER_MS;
    const still = idle || doc.visibilityState === "hidden" || !doc.hasFocus();
    // Only a change touches the element: each one makes the engine match styles again.
    if (still === (root.dataset.motion === "still")) return;
    if (still) root.dataset.motion = "still";
    else delete root.dataset.motion;
  };
  // One timer for the rest, moved on when it fires early rather than at
  // every input: pointer moves come many times a second.
  const restLater = () => {
    if (restTimer !== null) return;
    const wait = Math.max(0, lastInput + REST_AFTER_MS - timers.now());
    restTimer = timers.set(() => {
      restTimer = null;
      if (timers.now() - lastInput < REST_AFTER_MS) restLater();
      show();
    }, wait);
  };
  const onInput = () => {
    lastInput = timers.now();
    restLater();
    show();
  };
  const onFocusChange = () => {
    // Coming back counts as the user's return.
    if (doc.visibilityState === "visible" && doc.hasFocus()) onInput();
    else show();
  };

  for (const type of INPUT_EVENTS) win.addEventListener(type, onInput, { capture: true, passive: true });
  win.addEventListener("focus", onFocusChange);
  win.addEventListener("blur", onFocusChange);
  doc.addEventListener("visibilitychange", onFocusChange);
  restLater();
  show();
  return () => {
    for (const type of INPUT_EVENTS) win.removeEventListener(type, onInput, { capture: true });
    win.removeEventListener("focus", onFocusChange);
    win.removeEventListener("blur", onFocusChange);
    doc.removeEventListener("visibilitychange", onFocusChange);
    if (restTimer !== null) timers.clear(restTimer);
    delete root.dataset.motion;
  };
}
