import { useMemo } from "react";
import { pickFileToOpen, pickFileToSave } from "../native/dialog";
import { loadTextFile, revealFile, saveTextFile } from "../native/fs";
import type { ToastOptions } from "../store/toastOptions";
import { makeFileOps } from "../store/files/fileOps";
import { newFolderId, newId } from "../store/ids";
import { projectListRoom } from "../store/persist";
import { useLatest } from "../shell/useLatest";
import type { WorkspaceState } from "./useWorkspace";

interface FileOpsInputs {
  space: WorkspaceState;
  toast: (options: ToastOptions) => string;
}

// The workspace and collections files, bound to the shell's dialog and file
// services and to the page's state.
export function useFileOps({ space, toast }: FileOpsInputs) {
  const latest = useLatest(space.workspace);
  const { setWorkspace } = space;
  return useMemo(
    () =>
      makeFileOps({
        pickFileToOpen,
        pickFileToSave,
        loadTextFile,
        saveTextFile,
        revealFile,
        toast,
        now: () => new Date(),
        storageRoom: projectListRoom,
        newId,
        newFolderId,
        getWorkspace: () => latest.current,
        updateWorkspace: setWorkspace,
      }),
    [toast, setWorkspace, latest],
  );
}
