import type { Folder, Project, Request } from "./records";

// Every operation finds a folder or a request by its id, and changes every
// record that holds it: two records that share an id (an imported file may
// hold such) would take each other's edits, and a record without one would
// take none. So every folder and request read from storage or a file gets an
// id of its own. Folders and requests are looked up apart, so an id need only
// be unique among records of its kind. History entries keep theirs: an entry
// and a saved request with one id take the same edits by design.

export interface FreshIds {
  folder(): string;
  request(): string;
}

/** Ids in use, by kind; a fresh id is drawn from outside them. */
export interface TakenIds {
  folders: Set<string>;
  requests: Set<string>;
}

export function noTakenIds(): TakenIds {
  return { folders: new Set(), requests: new Set() };
}

function ownId(id: unknown): id is string {
  return typeof id === "string" && id !== "";
}

function requestsOf(folder: Folder): Request[] {
  return Array.isArray(folder.requests) ? folder.requests : [];
}

function childrenOf(folder: Folder): Folder[] {
  return Array.isArray(folder.folders) ? folder.folders : [];
}

// Each folder once, parents before their folders and siblings in order, as
// they stand in the file; without recursion, so any depth is walked.
function inDocumentOrder(collections: Folder[], visit: (folder: Folder) => void): void {
  const todo = [...collections].reverse();
  while (todo.length > 0) {
    const folder = todo.pop()!;
    visit(folder);
    const children = childrenOf(folder);
    for (let index = children.length - 1; index >= 0; index--) todo.push(children[index]);
  }
}

/** Every folder and request id in the collections, at any depth, added to `into`. */
export function idsIn(collections: Folder[], into: TakenIds = noTakenIds()): TakenIds {
  inDocumentOrder(collections, (folder) => {
    if (ownId(folder.id)) into.folders.add(folder.id);
    for (const request of requestsOf(folder)) if (ownId(request.id)) into.requests.add(request.id);
  });
  return into;
}

function draw(make: () => string, taken: Set<string>): string {
  let id: string;
  do id = make();
  while (taken.has(id));
  taken.add(id);
  return id;
}

// Rebuilds the list from the deepest folders up, without recursion, copying
// only the folders on the way to a change; the list itself when `visit`
// changes nothing. `visit` gets each folder with its rebuilt folders
// (undefined when none of them changed) and answers the folder itself to
// change nothing.
function rebuildFromBelow(
  folders: Folder[],
  visit: (folder: Folder, children: Folder[] | undefined) => Folder,
): Folder[] {
  interface Level {
    list: Folder[];
    index: number;
    // A copy of `list` up to `index`, made at its first change.
    changed: Folder[] | null;
    owner: Folder | null;
  }
  const put = (level: Level, folder: Folder) => {
    if (level.changed === null && folder !== level.list[level.index]) level.changed = level.list.slice(0, level.index);
    level.changed?.push(folder);
    level.index++;
  };
  const stack: Level[] = [{ list: folders, index: 0, changed: null, owner: null }];
  for (;;) {
    const level = stack[stack.length - 1];
    if (level.index < level.list.length) {
      const folder = level.list[level.index];
      const children = childrenOf(folder);
      if (children.length > 0) stack.push({ list: children, index: 0, changed: null, owner: folder });
      else put(level, visit(folder, undefined));
      continue;
    }
    stack.pop();
    if (level.owner === null) return level.changed ?? level.list;
    put(stack[stack.length - 1], visit(level.owner, level.changed ?? undefined));
  }
}

/**
 * The collections with a fresh id for every folder and request whose id is
 * missing, empty or held by an earlier record of its kind in the list; the
 * first holder of an id keeps it, and an id held once is never changed.
 * Fresh ids avoid every id in the list and in `taken`, and are added to
 * `taken`. The list itself when nothing needed an id.
 */
export function withOwnIds(collections: Folder[], fresh: FreshIds, taken: TakenIds = noTakenIds()): Folder[] {
  idsIn(collections, taken);
  const claimed = noTakenIds();
  // Records are copies made by the normalisers, so each stands in the list once.
  const folderIds = new Map<Folder, string>();
  const requestIds = new Map<Request, string>();
  const needing: (() => void)[] = [];
  inDocumentOrder(collections, (folder) => {
    if (ownId(folder.id) && !claimed.folders.has(folder.id)) claimed.folders.add(folder.id);
    else needing.push(() => folderIds.set(folder, draw(fresh.folder, taken.folders)));
    for (const request of requestsOf(folder)) {
      if (ownId(request.id) && !claimed.requests.has(request.id)) claimed.requests.add(request.id);
      else needing.push(() => requestIds.set(request, draw(fresh.request, taken.requests)));
    }
  });
  if (needing.length === 0) return collections;
  // Drawn once every id in the list is known, so none is drawn twice.
  for (const give of needing) give();
  return rebuildFromBelow(collections, (folder, children) => {
    const id = folderIds.get(folder);
    const requests = requestsOf(folder);
    const renamed = requests.some((request) => requestIds.has(request));
    if (id === undefined && children === undefined && !renamed) return folder;
    const next: Folder = { ...folder };
    if (id !== undefined) next.id = id;
    if (children !== undefined) next.folders = children;
    if (renamed) {
      next.requests = requests.map((request) => {
        const requestId = requestIds.get(request);
        return requestId === undefined ? request : { ...request, id: requestId };
      });
    }
    return next;
  });
}

function historyIdsOf(project: Project): string[] {
  return Array.isArray(project.history) ? project.history.map((entry) => entry.id).filter(ownId) : [];
}

/** The ids a fresh id must avoid in these projects: their folders, requests and history entries. */
export function projectIdsIn(projects: readonly Project[], into: TakenIds = noTakenIds()): TakenIds {
  for (const project of projects) {
    if (Array.isArray(project.collections)) idsIn(project.collections, into);
    for (const id of historyIdsOf(project)) into.requests.add(id);
  }
  return into;
}

/**
 * withOwnIds for each project's collections on its own, with fresh ids
 * unlike any id in `others` or in the projects themselves. The list itself
 * when nothing needed an id.
 */
export function withProjectOwnIds(projects: Project[], fresh: FreshIds, others: readonly Project[] = []): Project[] {
  const taken = projectIdsIn([...others, ...projects]);
  let changed = false;
  const next = projects.map((project) => {
    if (!Array.isArray(project.collections)) return project;
    const collections = withOwnIds(project.collections, fresh, taken);
    if (collections === project.collections) return project;
    changed = true;
    return { ...project, collections };
  });
  return changed ? next : projects;
}
