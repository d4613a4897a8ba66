import { masterKeySteps, readStoredMasterKey, saveMasterKeyCommand, type MasterKeyStore } from "../native/masterKey";
import { syncProjectCommand, type ProjectUploadArgs } from "../native/sync";
import type { Project, User } from "../store/records";
import type { SerialSteps } from "../store/serialSteps";
import { encryptProject, exportKeyText, generateMasterKey, importKeyText } from "./syncCrypto";

export interface SyncServices {
  readKey: () => Promise<string | null>;
  saveKey: (key: string) => Promise<void>;
  upload: (args: ProjectUploadArgs) => Promise<unknown>;
  encrypt: (project: Project, key: CryptoKey) => Promise<string>;
  // The queue that the key's reading, making and importing share.
  keySteps: SerialSteps;
}

export function secretStoreServices(store?: MasterKeyStore): SyncServices {
  return {
    readKey: () => readStoredMasterKey(store),
    saveKey: store ? store.save : saveMasterKeyCommand,
    upload: syncProjectCommand,
    encrypt: (project, key) => encryptProject(project, key),
    keySteps: masterKeySteps,
  };
}

// The key for an upload, made and stored at the first one. A key that could
// not be read never leads to a new one, so it is never replaced by accident.
// Reading, making and saving are one step of the key's queue: an import
// confirmed meanwhile waits and then replaces the new key.
export function getMasterKey(services: Pick<SyncServices, "readKey" | "saveKey" | "keySteps">): Promise<CryptoKey> {
  return services.keySteps(async () => {
    const text = await services.readKey();
    if (text !== null) return importKeyText(text);
    const key = await generateMasterKey();
    await services.saveKey(await exportKeyText(key));
    return key;
  });
}

// The service's "lastSync" as the local time of day, or null when it does
// not read as a moment: a date-time text, or milliseconds since 1970.
export function lastSyncText(value: unknown): string | null {
  let moment: number;
  if (typeof value === "number") moment = value;
  else if (typeof value === "string" && /^\d+$/.test(value.trim())) moment = Number(value.trim());
  else if (typeof value === "string") moment = Date.parse(value);
  else return null;
  if (!Number.isFinite(moment)) return null;
  const date = new Date(moment);
  return Number.isNaN(date.getTime()) ? null : date.toLocaleTimeString();
}

export interface UploadState {
  setSyncing: (syncing: boolean) => void;
  setLastSynced: (update: (previous: string | null) => string | null) => void;
}

// One upload of a project. Failures go to the console only and change
// nothing; a reply without success is not one.
export async function syncActiveProject(
  user: User,
  project: Project,
  state: UploadState,
  services: SyncServices = secretStoreServices(),
): Promise<void> {
  state.setSyncing(true);
  try {
    const key = await getMasterKey(services);
    const payload = await services.encrypt(project, key);
    const reply = await services.upload({
      email: user.email,
      projectId: project.id,
      projectName: project.name,
      projectData: { encrypted: true, payload },
    });
    if (typeof reply !== "object" || reply === null || Array.isArray(reply)) {
      throw new Error("the service's reply is not an object");
    }
    const { success, lastSync } = reply as { success?: unknown; lastSync?: unknown };
    if (success === true) {
      // A moment that does not read as one keeps what the bar showed.
      const text = lastSyncText(lastSync);
      state.setLastSynced((previous) => text ?? previous);
    }
  } catch (error) {
    console.error("Sync Failed", error);
  } finally {
    state.setSyncing(false);
  }
}

// Uploads one at a time, in the order they fell due. A job that falls due
// while one runs waits for it; a later one replaces a waiting one, so a
// burst of changes during an upload makes exactly one more.
export function uploadQueue() {
  let running = false;
  let waiting: (() => Promise<void>) | null = null;
  const start = (job: () => Promise<void>) => {
    running = true;
    void job()
      .catch(() => {})
      .finally(() => {
        running = false;
        const next = waiting;
        waiting = null;
        if (next) start(next);
      });
  };
  return {
    add(job: () => Promise<void>) {
      if (running) waiting = job;
      else start(job);
    },
    dropWaiting() {
      waiting = null;
    },
  };
}
