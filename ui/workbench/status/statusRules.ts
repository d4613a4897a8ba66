// An answer below 200 or from 400 up counts as an error; 1xx included, since
// an informational status is never a finished exchange.
export function isErrorStatus(status: number): boolean {
  return status < 200 || status >= 400;
}

// The launch week in the machine's local time. The end is the first moment
// after 23:59:59 on the last day, so that whole second still counts.
const LAUNCH_START = new Date(2026, 1, 5, 0, 0, 0);
const LAUNCH_END = new Date(2026, 1, 9, 0, 0, 0);

export function isLaunchPeriod(moment: Date): boolean {
  const time = moment.getTime();
  return time >= LAUNCH_START.getTime() && time < LAUNCH_END.getTime();
}
