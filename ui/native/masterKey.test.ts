import { STORAGE_KEYS } from "../store/storage";
import { readStoredMasterKey, type MasterKeyStore } from "./masterKey";

const LEGACY = STORAGE_KEYS.legacyMasterKey;

function secretStore(stored: string | null, fail: { load?: string; save?: string } = {}) {
  const saved: string[] = [];
  const store: MasterKeyStore = {
    load: async () => {
      if (fail.load) throw fail.load;
      return stored;
    },
    save: async (key) => {
      if (fail.save) throw fail.save;
      saved.push(key);
    },
  };
  return { store, saved };
}

beforeEach(() => localStorage.clear());

describe("reading the stored key", () => {
  it.each([
    { case: "stored, no old entry", stored: "S", legacy: null, answer: "S", saved: [], left: null },
    { case: "stored, the same old entry", stored: "S", legacy: "S", answer: "S", saved: [], left: null },
    { case: "stored, a different old entry", stored: "S", legacy: "L", answer: "S", saved: [], left: "L" },
    { case: "stored, an empty old entry", stored: "S", legacy: "", answer: "S", saved: [], left: null },
    { case: "none stored, an old entry", stored: null, legacy: "L", answer: "L", saved: ["L"], left: null },
    { case: "none stored, an empty old entry", stored: null, legacy: "", answer: null, saved: [], left: null },
    { case: "nothing anywhere", stored: null, legacy: null, answer: null, saved: [], left: null },
  ])("$case", async ({ stored, legacy, answer, saved, left }) => {
    if (legacy !== null) localStorage.setItem(LEGACY, legacy);
    const secrets = secretStore(stored);
    expect(await readStoredMasterKey(secrets.store)).toBe(answer);
    expect(secrets.saved).toEqual(saved);
    expect(localStorage.getItem(LEGACY)).toBe(left);
  });

  it("fails when the old entry cannot be moved, and keeps it for the next try", async () => {
    localStorage.setItem(LEGACY, "L");
    const secrets = secretStore(null, { save: "the keyring is locked" });
    await expect(readStoredMasterKey(secrets.store)).rejects.toBe("the keyring is locked");
    expect(localStorage.getItem(LEGACY)).toBe("L");
  });

  it("fails when the stored key cannot be read, and touches nothing", async () => {
    localStorage.setItem(LEGACY, "L");
    const secrets = secretStore(null, { load: "no Secret Service is available" });
    await expect(readStoredMasterKey(secrets.store)).rejects.toBe("no Secret Service is available");
    expect(secrets.saved).toEqual([]);
    expect(localStorage.getItem(LEGACY)).toBe("L");
  });
});
