// Coalesces writes of a value that changes in bursts (every keystroke of an
// edited saved request changes the project list): the last value is written
// once the changes pause, and at the latest a while after the first unwritten
// one, so storing never runs on every keystroke. `flush` writes at once what
// is waiting, for when the page goes away.

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
  now(): number;
}

const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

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

  return {
    schedule(value) {
      const now = timers.now();
      if (waiting === null) firstAt = now;
      waiting = { value };
      if (timer !== null) timers.clear(timer);
      timer = timers.set(flush, Math.max(0, Math.min(options.quietMs, firstAt + options.maxWaitMs - now)));
    },
    flush,
    pending: () => waiting !== null,
  };
}
