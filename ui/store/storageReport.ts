import type { ProjectsWrite } from "./persist";
import type { WriteResult } from "./storage";

// Where a copy of a stored project list that could not be read went. A copy
// under the backup key stays only while the list has room beside it: the
// first write of the list that does not fit whole moves it into a file.
export type KeptCopy =
  | { kept: "key" }
  | { kept: "file"; path: string }
  | { kept: "nowhere"; error: string }
  // An earlier copy left the backup key for a file, to give its room back.
  | { kept: "moved"; path: string }
  | { kept: "not-moved"; error: string };

// The stored cells whose writes the user is told about.
export type StoredThing =
  "projects" | "projects-backup" | "casing" | "sidebar-width" | "default-headers" | "theme" | "theme-mode";

// Tells the user how a write of one stored cell went; the root view hands it
// to every hook that stores something.
export type StorageReport = (thing: StoredThing, result: WriteResult | ProjectsWrite | KeptCopy) => void;
