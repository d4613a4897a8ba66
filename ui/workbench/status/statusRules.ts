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

// The end-to-end tests need the launch notice on any day. Only a page driven
// by WebDriver (the program started with --automation) reads a moment stored
// under this key; any other page always uses the machine's clock.
export const AUTOMATION_CLOCK_KEY = "quorvell-automation-clock";

export function barClock(): Date {
  if (navigator.webdriver === true) {
    try {
      const stored = window.localStorage.getItem(AUTOMATION_CLOCK_KEY);
      const moment = stored === null ? NaN : new Date(stored).getTime();
      if (!Number.isNaN(moment)) return new Date(moment);
    } catch {
      // Storage unreadable: the real clock.
    }
  }
  return new Date();
}
