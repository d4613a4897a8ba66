/** Timers driven by the test, read as the clock: `advance` runs what falls due, in order. */
export function fakeTimers() {
  let now = 0;
  let next = 1;
  const due = new Map<number, { at: number; run: () => void }>();
  const timers = {
    set: (run: () => void, ms: number): unknown => {
      due.set(next, { at: now + ms, run });
      return next++;
    },
    clear: (handle: unknown) => void due.delete(handle as number),
    now: () => now,
  };
  const advance = (ms: number) => {
    const until = now + ms;
    for (;;) {
      const first = [...due].sort((a, b) => a[1].at - b[1].at)[0];
      if (!first || first[1].at > until) break;
      due.delete(first[0]);
      now = first[1].at;
      first[1].run();
    }
    now = until;
  };
  return { timers, advance };
}
