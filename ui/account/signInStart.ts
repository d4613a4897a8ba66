import { readStorage, removeStorage, STORAGE_KEYS, writeStorage } from "../store/storage";

// A sign-in link is taken without asking only this long after the user
// pressed sign-in in this program. The time is kept in local storage, so a
// press survives a restart of the program in between.
export const SIGN_IN_WINDOW_MS = 10 * 60 * 1000;

export function markSignInStarted(now: number): void {
  const written = writeStorage(STORAGE_KEYS.signInStarted, String(now));
  if (!written.ok) console.error("Could not keep the time of the sign-in:", written.error);
}

// Whether a sign-in was started within the window; a start is used up by the
// link that it lets through, so a later link asks again.
export function takeRecentSignIn(now: number): boolean {
  const text = readStorage(STORAGE_KEYS.signInStarted);
  if (text === null) return false;
  const started = /^\d+$/.test(text) ? Number(text) : NaN;
  const recent = Number.isFinite(started) && started <= now && now - started <= SIGN_IN_WINDOW_MS;
  if (recent) removeStorage(STORAGE_KEYS.signInStarted);
  return recent;
}
