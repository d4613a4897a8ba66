import { useState } from "react";
import { useAccount } from "../account/useAccount";
import { startAutomaticUpdateCheck, useBroadcasts } from "../account/useBroadcasts";
import { useMasterKeyImport } from "../account/useMasterKeyImport";
import { useSync } from "../account/useSync";
import { THEMES } from "../shell/themes";
import { useTheme } from "../shell/useTheme";
import { useToast } from "../shell/useToast";
import type { User } from "../store/records";
import { useCollectionOps } from "./useCollectionOps";
import { useDialogs } from "./useDialogs";
import { useEnvironmentOps } from "./useEnvironmentOps";
import { useFileOps } from "./useFileOps";
import { useNavigation } from "./useNavigation";
import { useProjectOps } from "./useProjectOps";
import { useRequest } from "./useRequest";
import { useSettings } from "./useSettings";
import { useStartup } from "./useStartup";
import { useStorageReport } from "./useStorageReport";
import { useWorkbenchOps } from "./useWorkbenchOps";
import { useWorkspace } from "./useWorkspace";

// All state of the page and every operation on it, as one record that the
// views receive their properties from. The start-up load runs before the
// first frame is painted; the other hooks are called in the order in which
// their effects must run after a display: default headers, the write-back of
// the edited request, the interface mode, the sign-in checks, the sync
// trigger, the notices feed, and last the write-back of the project list.
export function useAppModel() {
  const { toast, update: updateToast, dismiss: dismissToast } = useToast();
  const report = useStorageReport(toast, dismissToast);
  const dialogs = useDialogs();
  const navigation = useNavigation();
  const settings = useSettings(report);
  const current = useRequest();
  const space = useWorkspace(current);
  const theme = useTheme(report);
  const [user, setUser] = useState<User | null>(null);
  const [lastSynced, setLastSynced] = useState<string | null>(null);
  const [syncing, setSyncing] = useState(false);
  useStartup({ space, settings, activeTheme: theme.activeTheme, setUser, report });
  const account = useAccount({ setUser, ...dialogs, toast });
  useSync({ user, activeProject: space.activeProject, setSyncing, setLastSynced });
  const keyImport = useMasterKeyImport({ ...dialogs, toast });
  useBroadcasts({ toast, startUpdateCheck: () => startAutomaticUpdateCheck({ toast, updateToast }) });

  const projectOps = useProjectOps({ space, current, dialogs, navigation, settings });
  const environmentOps = useEnvironmentOps(space, dialogs);
  const collectionOps = useCollectionOps({ space, current, dialogs, settings });
  const fileOps = useFileOps({ space, toast });
  const workbenchOps = useWorkbenchOps({ space, current, dialogs, settings, toast });

  return {
    ...dialogs,
    ...navigation,
    ...settings,
    ...current,
    ...space,
    ...theme,
    ...projectOps,
    ...environmentOps,
    ...collectionOps,
    ...fileOps,
    ...workbenchOps,
    ...account,
    ...keyImport,
    themes: THEMES,
    user,
    setUser,
    lastSynced,
    setLastSynced,
    syncing,
    setSyncing,
    toast,
    updateToast,
  };
}

export type AppModel = ReturnType<typeof useAppModel>;
