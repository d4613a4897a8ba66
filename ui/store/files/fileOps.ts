import { MAX_FOLDER_DEPTH, nestedDeeperThan } from "../collections";
import { errorText } from "../errorText";
import { normalizeFolder, normalizeProject } from "../normalize";
import { parseProjectList } from "../orderedJson";
import { projectIdsIn, withOwnIds, withProjectOwnIds } from "../ownIds";
import { megabytes, projectListBytes, withoutHistory } from "../persist";
import {
  deepValueInCollections,
  deepValueInProjects,
  TEXT_DEPTH_LIMIT,
  textDeeperThan,
  VALUE_DEPTH_LIMIT,
} from "../valueDepth";
import type { Folder, Project } from "../records";
import type { ToastAction, ToastOptions } from "../toastOptions";
import { activeProjectOf, collectionsOf, setCollections, type Workspace } from "../workspace";
import {
  addImportedProjects,
  COLLECTIONS_FILE_NAME,
  fileText,
  type FileFilter,
  JSON_FILTERS,
  readRecordList,
  workspaceFileName,
  workspaceFileText,
} from "./fileForms";

// What the file operations need from the shell and the page, injected so
// they can run against fakes.
export interface FileOpsDeps {
  pickFileToOpen(filters: FileFilter[]): Promise<string | null>;
  pickFileToSave(suggestedName: string, filters: FileFilter[]): Promise<string | null>;
  loadTextFile(path: string): Promise<string>;
  saveTextFile(path: string, text: string): Promise<void>;
  revealFile(path: string): Promise<void>;
  toast(options: ToastOptions): string;
  now(): Date;
  newId(): string;
  newFolderId(): string;
  // The bytes local storage has room for under the project list.
  storageRoom(): number;
  // The workspace of the last display, and a change applied to the latest one.
  getWorkspace(): Workspace;
  updateWorkspace(change: (workspace: Workspace) => Workspace): void;
}

export interface FileOps {
  exportWorkspace(): Promise<void>;
  importWorkspace(): Promise<void>;
  exportCollections(): Promise<void>;
  importCollections(): Promise<void>;
}

// A file whose folders nest deeper than the tree shows is refused whole.
class NestedTooDeep extends Error {}

const TOO_DEEP = `The selected file holds folders nested more than ${MAX_FOLDER_DEPTH} levels deep; Quorvell opens at most ${MAX_FOLDER_DEPTH} levels.`;

// A list stored before there was a limit may nest deeper. Its file would be
// refused on import, and indenting every level would make it many times the
// size of the list, so it is not written.
const TOO_DEEP_TO_EXPORT = `Folders nested more than ${MAX_FOLDER_DEPTH} levels deep cannot be exported, as Quorvell would not import the file again. Delete the folders shown at the deepest level first.`;

function refuseDeepNesting(collections: Folder[], message = TOO_DEEP): void {
  if (nestedDeeperThan(collections)) throw new NestedTooDeep(message);
}

// A value nested deeper than the limit would make the file form, which
// indents every level, grow with the square of its depth.
function refuseDeepValue(where: string | null): void {
  if (where === null) return;
  throw new NestedTooDeep(
    `The selected file holds a value nested more than ${VALUE_DEPTH_LIMIT} levels deep (${where}); ` +
      `Quorvell keeps values at most ${VALUE_DEPTH_LIMIT} levels deep.`,
  );
}

const TOO_DEEP_TO_READ =
  `The selected file is nested more than ${TEXT_DEPTH_LIMIT.toLocaleString("en-US")} levels deep; ` +
  `Quorvell keeps folders and values at most ${MAX_FOLDER_DEPTH} levels deep.`;

// Reads the records of a file whose text is not nested past what the
// engine's reader takes; one that is, or that still runs the reader out of
// stack, is refused for its depth.
function readNestedRecords<T>(
  text: string,
  normalize: (input: unknown) => T | null,
  parse?: (text: string) => unknown,
) {
  if (textDeeperThan(text)) throw new NestedTooDeep(TOO_DEEP_TO_READ);
  try {
    return readRecordList(text, normalize, parse);
  } catch (error) {
    if (error instanceof RangeError) throw new NestedTooDeep(TOO_DEEP_TO_READ);
    throw error;
  }
}

// How a project list that an import would make can be kept: whole, only
// without history, or not at all (with the bytes it would take bare). An
// import that cannot be kept is refused, as it would be lost at the next start.
// A list without history is measured once: bare, it is the same list.
type Fit = { fits: "whole" } | { fits: "bare" } | { fits: "no"; bytes: number; room: number };

function withHistory(project: Project): boolean {
  return Array.isArray(project.history) && project.history.length > 0;
}

function fitOf(projects: readonly Project[], room: number): Fit {
  const whole = projectListBytes(projects, room);
  if (whole !== null && whole <= room) return { fits: "whole" };
  const bare = whole !== null && !projects.some(withHistory) ? whole : projectListBytes(withoutHistory(projects))!;
  return bare <= room ? { fits: "bare" } : { fits: "no", bytes: bare, room };
}

const NOT_KEPT = (what: string, fit: { bytes: number; room: number }) =>
  `${what} would take ${megabytes(fit.bytes)} of local storage even without history, and Quorvell has room for ` +
  `${megabytes(fit.room)} there, so it would be lost when the program closes. Nothing was imported.`;

export function makeFileOps(deps: FileOpsDeps): FileOps {
  const viewLocation = (path: string): ToastAction => ({
    label: "View Location",
    onClick: () => {
      deps.revealFile(path).catch((reason) => console.error("Could not show the file in its folder:", reason));
    },
  });

  const freshIds = { folder: deps.newFolderId, request: deps.newId };

  const shownCollections = () => {
    const { projects, activeProjectId } = deps.getWorkspace();
    return collectionsOf(activeProjectOf(projects, activeProjectId));
  };

  return {
    async exportWorkspace() {
      try {
        for (const project of deps.getWorkspace().projects)
          refuseDeepNesting(collectionsOf(project), TOO_DEEP_TO_EXPORT);
        const path = await deps.pickFileToSave(workspaceFileName(deps.now()), JSON_FILTERS);
        if (path === null) return;
        await deps.saveTextFile(path, workspaceFileText(deps.getWorkspace().projects));
        deps.toast({
          type: "success",
          title: "Workspace Exported",
          description: `Saved to: ${path}`,
          action: viewLocation(path),
        });
      } catch (reason) {
        const description = reason instanceof NestedTooDeep ? reason.message : "Could not export workspace data.";
        deps.toast({ type: "error", title: "Export Failed", description });
      }
    },

    async importWorkspace() {
      try {
        const path = await deps.pickFileToOpen(JSON_FILTERS);
        if (path === null) return;
        const projects = readNestedRecords(await deps.loadTextFile(path), normalizeProject, parseProjectList);
        for (const project of projects) refuseDeepNesting(project.collections);
        refuseDeepValue(deepValueInProjects(projects));
        const shown = deps.getWorkspace();
        // Ids are given once, so the list measured is the list added.
        const planned = addImportedProjects(shown, withProjectOwnIds(projects, freshIds, shown.projects), deps.newId);
        const fit = fitOf(planned.projects, deps.storageRoom());
        if (fit.fits === "no") {
          deps.toast({ type: "error", title: "Import Failed", description: NOT_KEPT("The imported workspace", fit) });
          return;
        }
        const added = planned.projects.slice(shown.projects.length);
        const kept = fit.fits === "whole" ? added : withoutHistory(added);
        deps.updateWorkspace((workspace) => addImportedProjects(workspace, kept, deps.newId));
        deps.toast({
          type: "success",
          title: "Workspace Imported",
          description:
            fit.fits === "whole"
              ? `Successfully imported ${projects.length} projects.`
              : `Successfully imported ${projects.length} projects without their history, which would not fit in local storage.`,
        });
      } catch (reason) {
        const description =
          reason instanceof NestedTooDeep ? reason.message : "The selected file is not a valid Quorvell workspace.";
        deps.toast({ type: "error", title: "Import Failed", description });
      }
    },

    async exportCollections() {
      try {
        refuseDeepNesting(shownCollections(), TOO_DEEP_TO_EXPORT);
        const path = await deps.pickFileToSave(COLLECTIONS_FILE_NAME, JSON_FILTERS);
        if (path === null) return;
        await deps.saveTextFile(path, fileText(shownCollections()));
        deps.toast({
          type: "success",
          title: "Collection Exported",
          description: `Saved to ${path}`,
          action: viewLocation(path),
        });
      } catch (reason) {
        console.error("Collections export failed:", reason);
        deps.toast({ type: "error", title: "Export Failed", description: errorText(reason) });
      }
    },

    async importCollections() {
      let folders: Folder[];
      try {
        const path = await deps.pickFileToOpen(JSON_FILTERS);
        if (path === null) return;
        folders = readNestedRecords(await deps.loadTextFile(path), normalizeFolder);
        refuseDeepNesting(folders);
        refuseDeepValue(deepValueInCollections(folders));
      } catch (reason) {
        console.error("Collections import failed:", reason);
        const description = reason instanceof NestedTooDeep ? reason.message : "Invalid JSON file or read error.";
        deps.toast({ type: "error", title: "Import Failed", description });
        return;
      }
      // Without a project the collections would go nowhere; saying they were
      // updated would be untrue.
      const { projects, activeProjectId } = deps.getWorkspace();
      if (!activeProjectOf(projects, activeProjectId)) {
        console.error("Collections import failed: there is no project.");
        deps.toast({
          type: "error",
          title: "Import Failed",
          description: "There is no project to import the collections into.",
        });
        return;
      }
      // Ids are given once, before the list is measured: a file of many
      // folders without ids grows by the ids, and measured without them it
      // could pass and then never be stored. Fresh ids avoid those of every
      // project, so none is shared after a later duplicate or workspace
      // import either.
      const shown = deps.getWorkspace();
      const planned = withOwnIds(folders, freshIds, projectIdsIn(shown.projects));
      const fit = fitOf(setCollections(shown, planned).projects, deps.storageRoom());
      if (fit.fits === "no") {
        deps.toast({
          type: "error",
          title: "Import Failed",
          description: NOT_KEPT("With these collections your projects", fit),
        });
        return;
      }
      deps.updateWorkspace((workspace) => setCollections(workspace, planned));
      deps.toast({ type: "success", title: "Collection Imported", description: "Your collections have been updated." });
    },
  };
}
