import { useCallback, useRef } from "react";
import type { ProjectsWrite } from "../store/persist";
import { STORAGE_KEYS, type WriteResult } from "../store/storage";
import type { KeptCopy } from "./keepUnreadable";
import type { ToastOptions } from "../shell/toastContext";

export type StoredThing =
  | "projects"
  | "projects-backup"
  | "casing"
  | "sidebar-width"
  | "default-headers"
  | "theme"
  | "theme-mode";

const WHAT: Record<StoredThing, string> = {
  projects: "Your projects",
  "projects-backup": "The unreadable project list",
  casing: "The method casing",
  "sidebar-width": "The side panel width",
  "default-headers": "The default headers",
  theme: "The theme",
  "theme-mode": "The interface mode",
};

function failure(thing: StoredThing, error: string): ToastOptions {
  return {
    type: "error",
    title: "Could not save",
    description: `${WHAT[thing]} could not be written to local storage (${error}). Changes stay in this window until it closes.`,
    duration: 0,
  };
}

const UNREADABLE = "Your stored project list could not be read.";

function keptNotice(result: KeptCopy): ToastOptions {
  const told = (type: string, title: string, description: string): ToastOptions => ({ type, title, description, duration: 0 });
  switch (result.kept) {
    case "key":
      return told("info", "Project list kept", `${UNREADABLE} A copy of it is kept in local storage under "${STORAGE_KEYS.projectsBackup}".`);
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

function notice(thing: StoredThing, result: WriteResult | ProjectsWrite | KeptCopy): ToastOptions | null {
  if ("ok" in result) return result.ok ? null : failure(thing, result.error);
  if ("kept" in result) return keptNotice(result);
  switch (result.status) {
    case "saved":
    case "skipped":
    // The write follows as soon as the copy is kept.
    case "held":
      return null;
    case "failed":
      return failure(thing, result.error);
    case "trimmed":
      return { type: "error", title: "Storage is full", description: trimmedText(result.historyKept, result.leftOut), duration: 0 };
  }
}

function trimmedText(historyKept: number | null, leftOut: number): string {
  const tooLarge = leftOut > 0 ? " History entries too large for local storage stay only in this window until it closes." : "";
  if (historyKept === null) return `Your projects, collections and environments were saved.${tooLarge}`;
  if (historyKept === 0) return "Your projects, collections and environments were saved without their history.";
  return `Your projects, collections and environments were saved with only the newest ${historyKept} history entries of each project.${tooLarge}`;
}

// Writes happen after every change; a lasting failure is told once, not on
// every keystroke, and told again only after a write of that kind succeeded.
export function useStorageReport(toast: (options: ToastOptions) => string) {
  const told = useRef(new Map<StoredThing, string>());
  return useCallback(
    (thing: StoredThing, result: WriteResult | ProjectsWrite | KeptCopy) => {
      const options = notice(thing, result);
      if (!options) {
        told.current.delete(thing);
        return;
      }
      const text = `${options.title}\n${options.description}`;
      if (told.current.get(thing) === text) return;
      told.current.set(thing, text);
      toast(options);
    },
    [toast],
  );
}

export type StorageReport = ReturnType<typeof useStorageReport>;
