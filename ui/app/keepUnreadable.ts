import { appDataFolder, saveTextFile } from "../native/fs";
import { errorText } from "../store/errorText";
import { readStorage, removeStorage, STORAGE_KEYS, writeStorage } from "../store/storage";
import type { KeptCopy } from "../store/storageReport";

// A UTC time in a form file names can hold, to the millisecond, so that the
// copies of two starts never meet: 20250102T030405.678Z.
export function fileTimeStamp(at: Date): string {
  return at.toISOString().replace(/[-:]/g, "");
}

async function keepInFile(name: string, text: string, now: Date): Promise<string> {
  const path = `${await appDataFolder()}/${name}-${fileTimeStamp(now)}.json`;
  await saveTextFile(path, text);
  return path;
}

// Keeps the stored list text, as found, before anything overwrites it: under
// the backup key when that key is free and local storage has room for the
// copy, else in a file of the program's data folder. A copy kept there
// already is not made again, and an earlier copy under the key is never
// replaced. Never rejects: a copy that could not be made is an answer too.
export async function keepUnreadableList(text: string, now = new Date()): Promise<KeptCopy> {
  const earlier = readStorage(STORAGE_KEYS.projectsBackup);
  if (earlier === text) return { kept: "key" };
  if (!earlier && writeStorage(STORAGE_KEYS.projectsBackup, text).ok) return { kept: "key" };
  try {
    return { kept: "file", path: await keepInFile("quorvell-projects-unreadable", text, now) };
  } catch (reason) {
    return { kept: "nowhere", error: errorText(reason) };
  }
}

export function hasBackupCopy(): boolean {
  return !!readStorage(STORAGE_KEYS.projectsBackup);
}

// Moves the copy under the backup key into a file of the program's data
// folder, for when the project list needs its room. The key goes only once
// the file holds the copy; null when there was nothing to move.
export async function moveBackupToFile(now = new Date()): Promise<KeptCopy | null> {
  const text = readStorage(STORAGE_KEYS.projectsBackup);
  if (!text) return null;
  let path: string;
  try {
    path = await keepInFile("quorvell-projects-backup", text, now);
  } catch (reason) {
    return { kept: "not-moved", error: errorText(reason) };
  }
  if (readStorage(STORAGE_KEYS.projectsBackup) === text) {
    const removed = removeStorage(STORAGE_KEYS.projectsBackup);
    if (!removed.ok) return { kept: "not-moved", error: removed.error };
  }
  return { kept: "moved", path };
}
