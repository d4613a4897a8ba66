// The page's clock and frames, in one place: the timers that code waiting on
// the clock takes (so tests can hand in a clock of their own), and the wait
// for the next frame that work sliced between frames uses.

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
  now(): number;
}

export const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

// How long `afterNextFrame` waits for a frame by default: none comes while
// the page is not drawn, as in a hidden window.
export const FRAME_WAIT_MS = 250;

/**
 * Runs `callback` once, just after the next frame is drawn, or after `waitMs`
 * when no frame comes. Timers alone are not enough: the engine runs timers of
 * no delay back to back and draws nothing meanwhile, so slices of work in a
 * row would hold up drawing as one long task would. Answers a function that
 * cancels the callback.
 */
export function afterNextFrame(callback: () => void, waitMs: number = FRAME_WAIT_MS): () => void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(fallback);
    callback();
  };
  const fallback = setTimeout(run, waitMs);
  const frame = requestAnimationFrame(() => setTimeout(run, 0));
  return () => {
    done = true;
    clearTimeout(fallback);
    cancelAnimationFrame(frame);
  };
}
