// Asynchronous steps that run one at a time, in the order they were asked
// for: each starts once the one before has ended, however it ended.
export type SerialSteps = <T>(step: () => Promise<T>) => Promise<T>;

export function serialSteps(): SerialSteps {
  let last: Promise<unknown> = Promise.resolve();
  return <T>(step: () => Promise<T>) => {
    const run = last.then(step);
    last = run.catch(() => {});
    return run;
  };
}
