// Coalesces writes of a value that changes in bursts (every keystroke of an
// edited saved request changes the project list): the last value is written
// once the changes pause, and at the latest a while after the first unwritten
// one, so storing never runs on every keystroke. A write that the longest
// wait forces, while the changes go on, runs where `between` puts it (between
// two frames, in the page), with the value waiting then. `flush` writes at
// once what is waiting, for when the page goes away.

import { realTimers, type Timers } from "../shell/frames";

export type { Timers } from "../shell/frames";

export interface WriteLater<T> {
  schedule(value: T): void;
  flush(): void;
  /** Whether a value waits to be written. */
  pending(): boolean;
}

export interface WriteLaterOptions {
  /** Quiet time after the last change before the write. */
  quietMs: number;
  /** Longest wait after the first change not yet written. */
  maxWaitMs: number;
  timers?: Timers;
  /** Runs a write the longest wait forces; at once when not given. */
  between?: (write: () => void) => void;
}

export function writeLater<T>(write: (value: T) => void, options: WriteLaterOptions): WriteLater<T> {
  const timers = options.timers ?? realTimers;
  let waiting: { value: T } | null = null;
  let firstAt = 0;
  let timer: unknown = null;

  const flush = () => {
    if (timer !== null) timers.clear(timer);
    timer = null;
    if (waiting === null) return;
    const { value } = waiting;
    waiting = null;
    write(value);
  };

  const forced = () => {
    timer = null;
    if (options.between) options.between(flush);
    else flush();
  };

  return {
    schedule(value) {
      const now = timers.now();
      if (waiting === null) firstAt = now;
      waiting = { value };
      if (timer !== null) timers.clear(timer);
      const longest = firstAt + options.maxWaitMs - now;
      timer = longest < options.quietMs ? timers.set(forced, Math.max(0, longest)) : timers.set(flush, options.quietMs);
    },
    flush,
    pending: () => waiting !== null,
  };
}
