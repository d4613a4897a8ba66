import { createDefaultRequest, type Folder, type KeyValue, type Request } from "./records";

// Folders are found by id through the collections and, inside each folder that
// does not match, through its folders; the content of a matching folder is not
// searched further. An absent id addresses no folder: imported folders may
// lack one, and one press must not change all of them.
export function mapFolders(folders: Folder[], id: string | undefined, change: (folder: Folder) => Folder): Folder[] {
  if (!id) return folders;
  return mapMatching(folders, id, change);
}

function mapMatching(folders: Folder[], id: string | undefined, change: (folder: Folder) => Folder): Folder[] {
  let changed = false;
  const next = folders.map((folder) => {
    const after = folder.id === id ? change(folder) : mapChildren(folder, id, change);
    if (after !== folder) changed = true;
    return after;
  });
  return changed ? next : folders;
}

function mapChildren(folder: Folder, id: string | undefined, change: (folder: Folder) => Folder): Folder {
  const children = Array.isArray(folder.folders) ? folder.folders : [];
  const after = mapMatching(children, id, change);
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

// Unlike the other operations, a toggle with an absent id flips every folder
// that lacks one: a closed imported folder without an id could otherwise never
// be opened, and flipping more than one loses nothing.
export function toggleFolder(collections: Folder[], id: string | undefined): Folder[] {
  return mapMatching(collections, id, (folder) => ({ ...folder, isOpen: !folder.isOpen }));
}

export function addSubfolder(collections: Folder[], parentId: string | undefined, folder: Folder): Folder[] {
  return mapFolders(collections, parentId, (parent) => ({ ...opened(parent), folders: [folder, ...childrenOf(parent)] }));
}

export function renameFolder(collections: Folder[], id: string | undefined, name: string): Folder[] {
  return mapFolders(collections, id, (folder) => (folder.name === name ? folder : { ...folder, name }));
}

// Removes every folder with that id, at the top and inside every remaining
// folder at any depth.
export function deleteFolder(collections: Folder[], id: string | undefined): Folder[] {
  if (!id) return collections;
  let changed = false;
  const next: Folder[] = [];
  for (const folder of collections) {
    if (folder.id === id) {
      changed = true;
      continue;
    }
    const children = childrenOf(folder);
    const after = deleteFolder(children, id);
    if (after !== children) {
      changed = true;
      next.push({ ...folder, folders: after });
    } else next.push(folder);
  }
  return changed ? next : collections;
}

// Puts a request first in the folder with that id and opens the folder.
export function putRequestFirst(collections: Folder[], folderId: string | undefined, request: Request): Folder[] {
  return mapFolders(collections, folderId, (folder) => ({ ...opened(folder), requests: [request, ...requestsOf(folder)] }));
}

// Saving into a folder without an id puts the copy first in the first collection.
export function saveRequestInto(collections: Folder[], folderId: string | undefined, request: Request): Folder[] {
  if (folderId) return putRequestFirst(collections, folderId, request);
  const [first, ...rest] = collections;
  if (!first) return collections;
  return [{ ...first, requests: [request, ...requestsOf(first)] }, ...rest];
}

// Changes requests in every folder at any depth; answers the input itself
// when `change` returns every request unchanged.
export function mapAllRequests(collections: Folder[], change: (request: Request) => Request): Folder[] {
  let changed = false;
  const next = collections.map((folder) => {
    const requests = requestsOf(folder);
    const children = childrenOf(folder);
    const requestsAfter = requests.map(change);
    const childrenAfter = mapAllRequests(children, change);
    const requestsChanged = requestsAfter.some((r, i) => r !== requests[i]);
    if (!requestsChanged && childrenAfter === children) return folder;
    changed = true;
    return { ...folder, requests: requestsChanged ? requestsAfter : folder.requests, folders: childrenAfter === children ? folder.folders : childrenAfter };
  });
  return changed ? next : collections;
}

export function renameRequest(collections: Folder[], id: string | undefined, name: string): Folder[] {
  if (!id) return collections;
  return mapAllRequests(collections, (r) => (r.id === id && r.name !== name ? { ...r, name } : r));
}

export function deleteRequest(collections: Folder[], folderId: string | undefined, requestId: string | undefined): Folder[] {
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
