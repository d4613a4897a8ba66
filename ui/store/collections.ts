import { RecordCache } from "./frozenRecords";
import { createDefaultRequest, type Folder, type KeyValue, type Request } from "./records";

// How deep folders may nest: a collection is level 1 and its folders level 2.
// No tree built by hand comes near it, and it keeps the tree the side panel
// draws, and every walk below, small. A file nested deeper is refused; a
// stored list that already is deeper is kept whole, but the tree shows and
// the operations reach only this many levels.
export const MAX_FOLDER_DEPTH = 100;

// Folders are found by id through the collections and, inside each folder that
// does not match, through its folders; the content of a matching folder is not
// searched further. An absent id addresses no folder.
export function mapFolders(
  folders: Folder[],
  id: string | undefined,
  change: (folder: Folder) => Folder,
  levels = MAX_FOLDER_DEPTH,
): Folder[] {
  if (!id) return folders;
  return mapMatching(folders, id, change, levels);
}

function mapMatching(folders: Folder[], id: string, change: (folder: Folder) => Folder, levels: number): Folder[] {
  if (levels <= 0) return folders;
  let changed = false;
  const next = folders.map((folder) => {
    const after = folder.id === id ? change(folder) : mapChildren(folder, id, change, levels - 1);
    if (after !== folder) changed = true;
    return after;
  });
  return changed ? next : folders;
}

function mapChildren(folder: Folder, id: string, change: (folder: Folder) => Folder, levels: number): Folder {
  const children = childrenOf(folder);
  const after = mapMatching(children, id, change, levels);
  return after === children ? folder : { ...folder, folders: after };
}

function requestsOf(folder: Folder): Request[] {
  return Array.isArray(folder.requests) ? folder.requests : [];
}

function childrenOf(folder: Folder): Folder[] {
  return Array.isArray(folder.folders) ? folder.folders : [];
}

function opened(folder: Folder): Folder {
  return folder.isOpen === true ? folder : { ...folder, isOpen: true };
}

export function newFolder(id: string, name: string): Folder {
  return { id, name, requests: [], folders: [], isOpen: true };
}

// New collections go to the end; a name of blanks is taken as typed.
export function appendCollection(collections: Folder[], folder: Folder): Folder[] {
  return [...collections, folder];
}

export function toggleFolder(collections: Folder[], id: string | undefined): Folder[] {
  return mapFolders(collections, id, (folder) => ({ ...folder, isOpen: !folder.isOpen }));
}

// A folder at the deepest level takes no subfolder.
export function addSubfolder(collections: Folder[], parentId: string | undefined, folder: Folder): Folder[] {
  const parentLevels = MAX_FOLDER_DEPTH - 1;
  return mapFolders(
    collections,
    parentId,
    (parent) => ({ ...opened(parent), folders: [folder, ...childrenOf(parent)] }),
    parentLevels,
  );
}

export function renameFolder(collections: Folder[], id: string | undefined, name: string): Folder[] {
  return mapFolders(collections, id, (folder) => (folder.name === name ? folder : { ...folder, name }));
}

// Removes every folder with that id, at the top and inside every remaining
// folder down to the deepest level.
export function deleteFolder(collections: Folder[], id: string | undefined, levels = MAX_FOLDER_DEPTH): Folder[] {
  if (!id || levels <= 0) return collections;
  let changed = false;
  const next: Folder[] = [];
  for (const folder of collections) {
    if (folder.id === id) {
      changed = true;
      continue;
    }
    const children = childrenOf(folder);
    const after = deleteFolder(children, id, levels - 1);
    if (after !== children) {
      changed = true;
      next.push({ ...folder, folders: after });
    } else next.push(folder);
  }
  return changed ? next : collections;
}

// Puts a request first in the folder with that id and opens the folder.
export function putRequestFirst(collections: Folder[], folderId: string | undefined, request: Request): Folder[] {
  return mapFolders(collections, folderId, (folder) => ({
    ...opened(folder),
    requests: [request, ...requestsOf(folder)],
  }));
}

// Saving into a folder without an id puts the copy first in the first collection.
export function saveRequestInto(collections: Folder[], folderId: string | undefined, request: Request): Folder[] {
  if (folderId) return putRequestFirst(collections, folderId, request);
  const [first, ...rest] = collections;
  if (!first) return collections;
  return [{ ...first, requests: [request, ...requestsOf(first)] }, ...rest];
}

// A list with the items `change` replaces; the list itself while it
// replaces none, so a walk through unchanged records makes nothing new.
export function mapChanged<T>(items: T[], change: (item: T) => T): T[] {
  let next: T[] | null = null;
  for (let index = 0; index < items.length; index++) {
    const item = items[index];
    const after = change(item);
    if (after === item) continue;
    next ??= items.slice();
    next[index] = after;
  }
  return next ?? items;
}

// Changes requests in every folder down to the deepest level; answers the
// input itself when `change` returns every request unchanged.
export function mapAllRequests(
  collections: Folder[],
  change: (request: Request) => Request,
  levels = MAX_FOLDER_DEPTH,
): Folder[] {
  if (levels <= 0) return collections;
  return mapChanged(collections, (folder) => {
    const requests = requestsOf(folder);
    const children = childrenOf(folder);
    const requestsAfter = mapChanged(requests, change);
    const childrenAfter = mapAllRequests(children, change, levels - 1);
    if (requestsAfter === requests && childrenAfter === children) return folder;
    return {
      ...folder,
      requests: requestsAfter === requests ? folder.requests : requestsAfter,
      folders: childrenAfter === children ? folder.folders : childrenAfter,
    };
  });
}

// Where the requests of each id lie in a folder list: the index of each
// folder from the top down to the one that holds it, and the request's index
// there, as far down as mapAllRequests reaches. Kept for each list, which is
// never changed in place.
interface Place {
  folders: number[];
  request: number;
}
const placesOfList = new RecordCache<Folder[], Map<string, Place[]>>();

function placesOf(collections: Folder[]): Map<string, Place[]> {
  const known = placesOfList.get(collections);
  if (known) return known;
  const places = new Map<string, Place[]>();
  const todo: [Folder[], number[]][] = [[collections, []]];
  while (todo.length > 0) {
    const [folders, path] = todo.pop()!;
    if (path.length >= MAX_FOLDER_DEPTH) continue;
    folders.forEach((folder, index) => {
      const at = [...path, index];
      requestsOf(folder).forEach((request, position) => {
        const id = request.id;
        if (typeof id !== "string") return;
        const list = places.get(id);
        if (list) list.push({ folders: at, request: position });
        else places.set(id, [{ folders: at, request: position }]);
      });
      todo.push([childrenOf(folder), at]);
    });
  }
  placesOfList.set(collections, places);
  return places;
}

// The list with the request at `place` changed, copying only the folders on
// its way; the list itself when `change` answers the request unchanged.
function changeAt(folders: Folder[], place: Place, depth: number, change: (request: Request) => Request): Folder[] {
  const index = place.folders[depth];
  const folder = folders[index];
  let after: Folder;
  if (depth + 1 < place.folders.length) {
    const children = childrenOf(folder);
    const childrenAfter = changeAt(children, place, depth + 1, change);
    if (childrenAfter === children) return folders;
    after = { ...folder, folders: childrenAfter };
  } else {
    const requests = requestsOf(folder);
    const request = requests[place.request];
    const requestAfter = change(request);
    if (requestAfter === request) return folders;
    const requestsAfter = requests.slice();
    requestsAfter[place.request] = requestAfter;
    after = { ...folder, requests: requestsAfter };
  }
  const next = folders.slice();
  next[index] = after;
  return next;
}

// mapAllRequests for the requests with one id, without a walk through every
// folder: each keystroke in a saved request writes it back, and the walk grew
// with the workspace. The list it answers keeps the places while `change`
// keeps the id.
export function mapRequestsWithId(collections: Folder[], id: string, change: (request: Request) => Request): Folder[] {
  const places = placesOf(collections);
  let next = collections;
  let sameIds = true;
  for (const place of places.get(id) ?? []) {
    next = changeAt(next, place, 0, (request) => {
      const after = change(request);
      if (after.id !== id) sameIds = false;
      return after;
    });
  }
  if (next !== collections && sameIds) placesOfList.set(next, places);
  return next;
}

export function renameRequest(collections: Folder[], id: string | undefined, name: string): Folder[] {
  if (!id) return collections;
  return mapAllRequests(collections, (r) => (r.id === id && r.name !== name ? { ...r, name } : r));
}

export function deleteRequest(
  collections: Folder[],
  folderId: string | undefined,
  requestId: string | undefined,
): Folder[] {
  if (!requestId) return collections;
  return mapFolders(collections, folderId, (folder) => {
    const requests = requestsOf(folder);
    const kept = requests.filter((r) => r.id !== requestId);
    return kept.length === requests.length ? folder : { ...folder, requests: kept };
  });
}

// The name the save dialog proposes: the text after the URL's last "/".
export function proposeRequestName(url: string): string {
  const name = url.slice(url.lastIndexOf("/") + 1);
  return name === "" ? "New Request" : name;
}

// A request made inside a collection: the default headers as they are (an
// empty list stays empty) and empty scripts.
export function newCollectionRequest(id: string, name: string, defaultHeaders: KeyValue[]): Request {
  return {
    id,
    name,
    ...createDefaultRequest(defaultHeaders),
    headers: defaultHeaders,
    preRequestScript: "",
    postResponseScript: "",
  };
}

// Whether a folder lies deeper than `limit` levels. It walks without
// recursion, so it measures any depth a file can hold.
export function nestedDeeperThan(collections: Folder[], limit = MAX_FOLDER_DEPTH): boolean {
  const todo: [Folder[], number][] = [[collections, 1]];
  while (todo.length > 0) {
    const [folders, level] = todo.pop()!;
    if (folders.length === 0) continue;
    if (level > limit) return true;
    for (const folder of folders) todo.push([childrenOf(folder), level + 1]);
  }
  return false;
}
