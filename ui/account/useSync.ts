import { useEffect, useState } from "react";
import { useLatest } from "../shell/useLatest";
import type { Project, User } from "../store/records";
import { secretStoreServices, syncActiveProject, uploadQueue, type SyncServices, type UploadState } from "./syncUpload";

export const SYNC_QUIET_MS = 5000;

interface SyncInputs extends UploadState {
  user: User | null;
  activeProject: Project | undefined;
  services?: SyncServices;
}

// The sync trigger: five seconds after the last change of the active project
// or of the signed-in user, that project is uploaded for that user. Signing
// out, or any change, cancels a wait that has not ended; uploads never
// overlap.
export function useSync({ user, activeProject, setSyncing, setLastSynced, services }: SyncInputs) {
  const latest = useLatest({ setSyncing, setLastSynced, services });
  const [uploads] = useState(uploadQueue);

  useEffect(() => {
    if (!user || !activeProject) return;
    const timer = setTimeout(() => {
      uploads.add(() => {
        const { setSyncing, setLastSynced, services } = latest.current;
        return syncActiveProject(user, activeProject, { setSyncing, setLastSynced }, services ?? secretStoreServices());
      });
    }, SYNC_QUIET_MS);
    return () => {
      clearTimeout(timer);
      uploads.dropWaiting();
    };
  }, [user, activeProject, uploads, latest]);
}
