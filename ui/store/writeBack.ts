import { mapChanged, mapRequestsWithId } from "./collections";
import type { Request } from "./records";
import { updateProject, type Workspace } from "./workspace";

// Lays every field of the edited request over a stored record; answers the
// stored record itself when no field differs.
function laidOver<T extends Request>(stored: T, request: Request): T {
  for (const [field, value] of Object.entries(request)) {
    if (stored[field] !== value || !Object.hasOwn(stored, field)) return { ...stored, ...request };
  }
  return stored;
}

// Saves the edited request into every history entry and every collection
// request with its id, in the project it was taken from (not whichever project
// is selected now, whose records may share the id after a duplicate).
export function writeBackRequest(
  workspace: Workspace,
  request: Request,
  sourceProjectId: string | undefined,
): Workspace {
  const id = request.id;
  if (!sourceProjectId || typeof id !== "string" || id === "") return workspace;
  return updateProject(workspace, sourceProjectId, (project) => {
    const history = Array.isArray(project.history) ? project.history : [];
    const historyAfter = mapChanged(history, (entry) => (entry.id === id ? laidOver(entry, request) : entry));
    const collections = Array.isArray(project.collections) ? project.collections : [];
    const collectionsAfter = mapRequestsWithId(collections, id, (r) => laidOver(r, request));
    if (historyAfter === history && collectionsAfter === collections) return project;
    return {
      ...project,
      history: historyAfter === history ? project.history : historyAfter,
      collections: collectionsAfter === collections ? project.collections : collectionsAfter,
    };
  });
}
