import { realTimers, type Timers } from "./frames";

// The page's looping pulses go in steps that a timer sets. A CSS animation,
// even one in steps, keeps this engine running its animation frames for as
// long as it plays, which an idle window pays for between the changes too; a
// timer wakes the page only for a change. Each step marks the pulsing
// elements with data-step, and the style sheet gives each step its strength;
// a root at rest (ui/shell/stillMotion.ts) or a system asking for less motion
// shows them at full strength, and then no step is taken.

export type PulseTimers = Pick<Timers, "set" | "clear">;

// The time of one step, and how many steps a round of each pulse takes.
export const STEP_MS = 500;
export const PULSES = [
  // Full, three quarters, half, three quarters: a change every half second.
  { className: "pulse-steps", steps: 4, every: 1 },
  // The circle that waits for the first answer stays on the screen for as
  // long as nobody sends, so it changes least: full and half, four seconds each.
  { className: "wait-steps", steps: 2, every: 8 },
] as const;

/** Steps the pulses of `doc` until the function it answers is called. */
export function stepPulses(doc: Document = document, timers: PulseTimers = realTimers): () => void {
  const win = doc.defaultView;
  const lessMotion = win?.matchMedia?.("(prefers-reduced-motion: reduce)");
  const pulses = PULSES.map((pulse) => ({ ...pulse, elements: doc.getElementsByClassName(pulse.className) }));
  let tick = 0;
  let timer: unknown = null;

  const step = () => {
    timer = timers.set(step, STEP_MS);
    if (doc.documentElement.dataset.motion === "still" || lessMotion?.matches) return;
    tick++;
    for (const pulse of pulses) {
      if (tick % pulse.every !== 0 || pulse.elements.length === 0) continue;
      const at = String((tick / pulse.every) % pulse.steps);
      // Only a change touches an element: each one is a frame to draw.
      for (const element of pulse.elements) {
        if ((element as HTMLElement).dataset.step !== at) (element as HTMLElement).dataset.step = at;
      }
    }
  };
  timer = timers.set(step, STEP_MS);
  return () => {
    if (timer !== null) timers.clear(timer);
    timer = null;
  };
}
