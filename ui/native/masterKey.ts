import { serialSteps, type SerialSteps } from "../store/serialSteps";
import { readStorage, removeStorage, STORAGE_KEYS } from "../store/storage";
import { invoke } from "./bridge";

// The sync's master key lives in the desktop's secret store, never in the
// page's storage. These answer the key text as stored, or null.

export async function loadMasterKeyCommand(): Promise<string | null> {
  const stored = await invoke<unknown>("load_master_key");
  if (stored === null || typeof stored === "string") return stored;
  throw "The secret store answered something that is not a key text";
}

export async function saveMasterKeyCommand(key: string): Promise<void> {
  await invoke("save_master_key", { key });
}

// Every step that reads the stored key and may write it, and every import,
// goes through this one queue, so a key made because none was read never
// replaces a key that was imported meanwhile, and a step that follows an
// import reads the imported key.
export const masterKeySteps: SerialSteps = serialSteps();

function forgetLegacyKey(): void {
  const removed = removeStorage(STORAGE_KEYS.legacyMasterKey);
  if (!removed.ok) console.error("Could not remove the old master key from local storage:", removed.error);
}

export interface MasterKeyStore {
  load: () => Promise<string | null>;
  save: (key: string) => Promise<void>;
}

const SECRET_STORE: MasterKeyStore = { load: loadMasterKeyCommand, save: saveMasterKeyCommand };

// The stored key text, or null. A key that earlier versions kept in local
// storage moves into the secret store when none is stored there. The old
// entry goes only once the secret store holds that very text: a different
// old key may be the one that earlier uploads need.
export async function readStoredMasterKey(store: MasterKeyStore = SECRET_STORE): Promise<string | null> {
  const stored = await store.load();
  const legacy = readStorage(STORAGE_KEYS.legacyMasterKey);
  if (stored !== null) {
    if (legacy === stored || legacy === "") forgetLegacyKey();
    return stored;
  }
  if (legacy === null) return null;
  if (legacy === "") {
    forgetLegacyKey();
    return null;
  }
  await store.save(legacy);
  forgetLegacyKey();
  return legacy;
}
