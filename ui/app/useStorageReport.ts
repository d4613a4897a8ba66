import { useCallback, useRef } from "react";
import type { Part } from "../store/largestParts";
import { megabytes, STORAGE_QUOTA_BYTES, type ProjectsWrite } from "../store/persist";
import { STORAGE_KEYS, type WriteResult } from "../store/storage";
import type { KeptCopy, StorageReport, StoredThing } from "../store/storageReport";
import type { ToastOptions } from "../store/toastOptions";

const WHAT: Record<StoredThing, string> = {
  projects: "Your projects",
  "projects-backup": "The unreadable project list",
  casing: "The method casing",
  "sidebar-width": "The side panel width",
  "default-headers": "The default headers",
  theme: "The theme",
  "theme-mode": "The interface mode",
};

function failure(thing: StoredThing, error: string, largest: readonly Part[] = []): ToastOptions {
  const parts = largest.map((part) => `${part.what} (${megabytes(part.bytes)})`).join(", ");
  const remove =
    parts === "" ? "" : ` The largest parts are ${parts}; removing what you do not need lets saving go on.`;
  return {
    type: "error",
    title: "Could not save",
    description: `${WHAT[thing]} could not be written to local storage (${error}).${remove} Changes stay in this window until it closes.`,
    duration: 0,
  };
}

const UNREADABLE = "Your stored project list could not be read.";

function keptNotice(result: KeptCopy): ToastOptions {
  const told = (type: string, title: string, description: string): ToastOptions => ({
    type,
    title,
    description,
    duration: 0,
  });
  switch (result.kept) {
    case "key":
      return told(
        "info",
        "Project list kept",
        `${UNREADABLE} A copy of it is kept in local storage under "${STORAGE_KEYS.projectsBackup}".`,
      );
    case "file":
      return told("info", "Project list kept", `${UNREADABLE} A copy of it is kept in the file ${result.path}`);
    case "nowhere":
      return told(
        "error",
        "Project list not kept",
        `${UNREADABLE} Keeping a copy of it failed (${result.error}), so your projects are saved over it from now on.`,
      );
    case "moved":
      return told(
        "info",
        "Project list copy moved",
        `An earlier copy of an unreadable project list took room your projects need. It was moved out of local storage into the file ${result.path}`,
      );
    case "not-moved":
      return told(
        "error",
        "Project list copy not moved",
        `An earlier copy of an unreadable project list takes room your projects need in local storage, and moving it into a file failed (${result.error}).`,
      );
  }
}

// A notice and whether it stays open until closed: only while something the
// user made may be lost.
type Told = { options: ToastOptions; lasting: boolean; text: string };

function notice(thing: StoredThing, result: WriteResult | ProjectsWrite | KeptCopy): Told | null {
  const told = (options: ToastOptions, text = `${options.title}\n${options.description}`): Told => ({
    options,
    lasting: options.duration === 0,
    text,
  });
  if ("ok" in result) return result.ok ? null : told(failure(thing, result.error));
  if ("kept" in result) return told(keptNotice(result));
  switch (result.status) {
    case "saved":
    case "skipped":
    // The write follows as soon as the copy is kept.
    case "held":
    // Nothing changed since the last try; what it told still holds.
    case "waiting":
      return null;
    case "failed":
      // Told again when the failure changes, not when the sizes of the parts do.
      return told(failure(thing, result.error, result.largest), `failed\n${result.error}`);
    case "trimmed":
      // Told once while the history does not fit, not again with each new
      // count; the rest of the workspace is safe, so the notice goes by itself.
      // Answers that no storage could hold are not a sign of a full one.
      if (result.largerThanStorage === result.notStored) {
        return told(
          { type: "info", title: "Answer too large to store", description: tooLargeText(result.notStored) },
          "too large",
        );
      }
      return told({ type: "info", title: "Storage is full", description: trimmedText(result.notStored) }, "trimmed");
  }
}

const SAVED = "Your projects, collections and environments were saved.";

function trimmedText(notStored: number): string {
  const entries = notStored === 1 ? "1 history entry was" : `${notStored} history entries were`;
  return `${SAVED} ${entries} not stored for want of room and stay only in this window until it closes.`;
}

function tooLargeText(count: number): string {
  const answers =
    count === 1
      ? "An answer in the history is larger than all of local storage"
      : `${count} answers in the history are larger than all of local storage`;
  const entries = count === 1 ? "its entry is" : "their entries are";
  return `${SAVED} ${answers} (${megabytes(STORAGE_QUOTA_BYTES)}), so ${entries} not stored and stay${count === 1 ? "s" : ""} only in this window until it closes.`;
}

// Writes happen after every change; a lasting failure is told once, not on
// every keystroke, and told again only after a write of that kind succeeded.
// A notice left open for a failure closes once a write of that kind works.
export function useStorageReport(
  toast: (options: ToastOptions) => string,
  dismiss: (id: string) => void,
): StorageReport {
  const told = useRef(new Map<StoredThing, { text: string; open: string | null }>());
  return useCallback(
    (thing: StoredThing, result: WriteResult | ProjectsWrite | KeptCopy) => {
      if ("status" in result && result.status === "waiting") return;
      const next = notice(thing, result);
      const earlier = told.current.get(thing);
      if (earlier?.text === next?.text) return;
      if (earlier?.open) dismiss(earlier.open);
      if (!next) {
        told.current.delete(thing);
        return;
      }
      const id = toast(next.options);
      told.current.set(thing, { text: next.text, open: next.lasting ? id : null });
    },
    [toast, dismiss],
  );
}
