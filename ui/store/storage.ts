import { errorText } from "./errorText";

// Every local-storage cell of the page, in one place. Values are text; the
// comment says the form each key holds.
export const STORAGE_KEYS = {
  projects: "quorvell-projects", // compact JSON list of Project
  projectsBackup: "quorvell-projects-backup", // a project list text that could not be read, as found
  casing: "quorvell-casing", // bare word: "upper" or "lower"
  sidebarWidth: "quorvell-sidebar-width", // decimal text, may carry a fraction
  defaultHeaders: "quorvell-default-headers", // compact JSON list of KeyValue
  theme: "quorvell-theme", // compact JSON of the Theme; a bare theme name is read too
  themeMode: "quorvell-theme-mode", // bare word: "light", "dark", "dark-grey" or "system"
  user: "quorvell-user", // JSON of the User
  lastBroadcastId: "last_broadcast_id", // text
  signInStarted: "quorvell-sign-in-started", // decimal milliseconds since 1970 of the last sign-in press
  legacyMasterKey: "qv_master_key", // JWK text, only ever read and removed
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

export type WriteResult = { ok: true } | { ok: false; error: string; quota: boolean };

function store(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    // Reading the property itself throws where storage is disabled.
    return undefined;
  }
}

function isQuotaError(error: unknown): boolean {
  if (!(error instanceof DOMException)) return false;
  // Engines name it differently; the legacy code 22 is common to them all.
  return error.name === "QuotaExceededError" || error.name === "NS_ERROR_DOM_QUOTA_REACHED" || error.code === 22;
}

// Absent keys and unreadable storage both read as null.
export function readStorage(key: StorageKey): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

const WIDE = /[^\u0000-\u00ff]/;

// The bytes a text takes in local storage in this engine: one a character
// while every character is at most U+00FF, two a character once any is not.
export function storedBytes(text: string): number {
  return WIDE.test(text) ? text.length * 2 : text.length;
}

// Bytes held under every key but `except`, names included.
export function storedBytesExcept(except: StorageKey): number {
  try {
    const target = store();
    if (!target) return 0;
    let total = 0;
    for (let i = 0; i < target.length; i++) {
      const key = target.key(i);
      if (key === null || key === except) continue;
      total += storedBytes(key) + storedBytes(target.getItem(key) ?? "");
    }
    return total;
  } catch {
    return 0;
  }
}

export function writeStorage(key: StorageKey, value: string): WriteResult {
  const target = store();
  if (!target) return { ok: false, error: "Local storage is not available", quota: false };
  try {
    target.setItem(key, value);
    return { ok: true };
  } catch (error) {
    return { ok: false, error: errorText(error), quota: isQuotaError(error) };
  }
}

export function removeStorage(key: StorageKey): WriteResult {
  const target = store();
  if (!target) return { ok: false, error: "Local storage is not available", quota: false };
  try {
    target.removeItem(key);
    return { ok: true };
  } catch (error) {
    return { ok: false, error: errorText(error), quota: false };
  }
}
