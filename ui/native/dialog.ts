import type { FileFilter } from "../store/files/fileForms";
import { invoke } from "./bridge";

// Both dialogs answer one chosen path, or null when the user cancelled.
function chosenPath(answer: unknown): string | null {
  if (answer === null || answer === undefined) return null;
  if (typeof answer === "string") return answer;
  throw "The file dialog gave an answer that is not a path";
}

// The open dialog for one file, not a folder.
export async function pickFileToOpen(filters: FileFilter[]): Promise<string | null> {
  const answer = await invoke("plugin:dialog|open", { options: { multiple: false, directory: false, filters } });
  return chosenPath(answer);
}

// The save dialog, offering `suggestedName` in the dialog's own folder; the
// dialog asks before an existing file is replaced.
export async function pickFileToSave(suggestedName: string, filters: FileFilter[]): Promise<string | null> {
  const answer = await invoke("plugin:dialog|save", { options: { defaultPath: suggestedName, filters } });
  return chosenPath(answer);
}
