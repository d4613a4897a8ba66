import { useCallback, useState } from "react";
import {
  addSubfolder as addSubfolderIn,
  appendCollection,
  deleteFolder,
  deleteRequest,
  newCollectionRequest,
  newFolder,
  proposeRequestName,
  putRequestFirst,
  renameFolder,
  renameRequest as renameRequestIn,
  saveRequestInto,
  toggleFolder as toggleFolderIn,
} from "../store/collections";
import { removeHistoryEntry as removeHistoryEntryFrom } from "../store/history";
import { newFolderId, newId } from "../store/ids";
import type { Request } from "../store/records";
import { activeProjectOf } from "../store/workspace";
import type { Dialogs } from "./useDialogs";
import { useLatest } from "../shell/useLatest";
import type { RequestState } from "./useRequest";
import type { Settings } from "./useSettings";
import type { WorkspaceState } from "./useWorkspace";

interface CollectionOpsInputs {
  space: WorkspaceState;
  current: RequestState;
  dialogs: Dialogs;
  settings: Settings;
}

export function useCollectionOps({ space, current, dialogs, settings }: CollectionOpsInputs) {
  const { setCollections, setHistory } = space;
  const { replaceRequest, setRequest } = current;
  const { promptThen, confirmThen, setSaveDialog, closeSaveDialog } = dialogs;
  const [isCreatingCollection, setIsCreatingCollection] = useState(false);
  const [newCollectionName, setNewCollectionName] = useState("");
  const latest = useLatest({
    workspace: space.workspace,
    request: current.request,
    requestSourceId: current.requestSourceId,
    saveDialog: dialogs.saveDialog,
    defaultHeaders: settings.defaultHeaders,
    newCollectionName,
  });

  // The project the page shows now: records made or picked here belong to it.
  const shownProjectId = useCallback(() => {
    const { projects, activeProjectId } = latest.current.workspace;
    return activeProjectOf(projects, activeProjectId)?.id;
  }, [latest]);

  const selectRequest = useCallback(
    (record: Request) => replaceRequest(record, shownProjectId()),
    [replaceRequest, shownProjectId],
  );

  const startCreateCollection = useCallback(() => setIsCreatingCollection(true), []);
  const cancelCreateCollection = useCallback(() => setIsCreatingCollection(false), []);
  const confirmCreateCollection = useCallback(() => {
    const name = latest.current.newCollectionName;
    if (name === "") return;
    const folder = newFolder(newFolderId(), name);
    setCollections((collections) => appendCollection(collections, folder));
    setIsCreatingCollection(false);
    setNewCollectionName("");
  }, [setCollections, latest]);

  const toggleFolder = useCallback(
    (id: string | undefined) => setCollections((collections) => toggleFolderIn(collections, id)),
    [setCollections],
  );

  const addSubfolder = useCallback(
    (id: string | undefined) =>
      promptThen({ title: "New Folder", message: "Folder name:" }, (name) => {
        const folder = newFolder(newFolderId(), name);
        setCollections((collections) => addSubfolderIn(collections, id, folder));
      }),
    [promptThen, setCollections],
  );

  const renameCollection = useCallback(
    (id: string | undefined, name: string) =>
      promptThen({ title: "Rename", message: "New name:", defaultValue: name }, (newName) =>
        setCollections((collections) => renameFolder(collections, id, newName)),
      ),
    [promptThen, setCollections],
  );

  const deleteCollection = useCallback(
    (id: string | undefined, name: string) =>
      confirmThen("Delete", `Delete "${name}"?`, () => setCollections((collections) => deleteFolder(collections, id))),
    [confirmThen, setCollections],
  );

  const openSaveDialog = useCallback(
    (folderId: string | undefined) => {
      const url = latest.current.request.url;
      setSaveDialog({
        isOpen: true,
        requestName: proposeRequestName(typeof url === "string" ? url : ""),
        targetCollectionId: folderId,
      });
    },
    [setSaveDialog, latest],
  );

  // The saved copy becomes the current request, so later edits go into it.
  const saveToCollection = useCallback(() => {
    const { request, saveDialog } = latest.current;
    const copy: Request = { ...request, id: newId(), name: saveDialog.requestName };
    setCollections((collections) => saveRequestInto(collections, saveDialog.targetCollectionId, copy));
    replaceRequest(copy, shownProjectId());
    closeSaveDialog();
  }, [setCollections, replaceRequest, closeSaveDialog, shownProjectId, latest]);

  const createInCollection = useCallback(
    (folderId: string | undefined) =>
      promptThen({ title: "New Request", message: "Enter request name:", defaultValue: "New Request" }, (name) => {
        const request = newCollectionRequest(newId(), name, latest.current.defaultHeaders);
        setCollections((collections) => putRequestFirst(collections, folderId, request));
        replaceRequest(request, shownProjectId());
      }),
    [promptThen, setCollections, replaceRequest, shownProjectId, latest],
  );

  // The rename reaches the current request too when it is that request, or
  // the next write-back would bring the old name back.
  const renameRequest = useCallback(
    (id: string | undefined, name: string) =>
      promptThen({ title: "Rename Request", message: "New name:", defaultValue: name }, (newName) => {
        setCollections((collections) => renameRequestIn(collections, id, newName));
        const { request, requestSourceId } = latest.current;
        if (id !== undefined && request.id === id && requestSourceId === shownProjectId()) {
          setRequest((r) => (r.id === id ? { ...r, name: newName } : r));
        }
      }),
    [promptThen, setCollections, setRequest, shownProjectId, latest],
  );

  const deleteCollectionRequest = useCallback(
    (folderId: string | undefined, requestId: string | undefined, name: string) =>
      confirmThen("Delete Request", `Remove "${name}"?`, () =>
        setCollections((collections) => deleteRequest(collections, folderId, requestId)),
      ),
    [confirmThen, setCollections],
  );

  const removeHistoryEntry = useCallback(
    (id: string) => setHistory((history) => removeHistoryEntryFrom(history, id)),
    [setHistory],
  );

  return {
    selectRequest,
    isCreatingCollection,
    newCollectionName,
    setNewCollectionName,
    startCreateCollection,
    cancelCreateCollection,
    confirmCreateCollection,
    toggleFolder,
    addSubfolder,
    renameCollection,
    deleteCollection,
    openSaveDialog,
    saveToCollection,
    createInCollection,
    renameRequest,
    deleteCollectionRequest,
    removeHistoryEntry,
  };
}
