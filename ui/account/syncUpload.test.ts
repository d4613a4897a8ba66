import type { ProjectUploadArgs } from "../native/sync";
import { serialSteps } from "../store/serialSteps";
import { project } from "../test/builders";
import { exportKeyText, generateMasterKey, INVALID_KEY } from "./syncCrypto";
import {
  getMasterKey,
  lastSyncText,
  syncActiveProject,
  uploadQueue,
  type SyncServices,
  type UploadState,
} from "./syncUpload";
import { importMasterKeyText } from "./useMasterKeyImport";

interface Script {
  stored?: string | null;
  loadError?: string;
  saveError?: string;
  reply?: unknown;
  uploadError?: string;
}

function services(script: Script = {}) {
  const saved: string[] = [];
  const uploads: ProjectUploadArgs[] = [];
  const s: SyncServices = {
    readKey: async () => {
      if (script.loadError) throw script.loadError;
      return script.stored ?? null;
    },
    saveKey: async (key) => {
      if (script.saveError) throw script.saveError;
      saved.push(key);
    },
    upload: async (args) => {
      uploads.push(args);
      if (script.uploadError) throw script.uploadError;
      return "reply" in script ? script.reply : { success: true, lastSync: "2026-12-16T10:20:30Z" };
    },
    encrypt: async (p) => `sealed ${p.id}`,
    keySteps: serialSteps(),
  };
  return { services: s, saved, uploads };
}

function uploadState(lastSynced: string | null = null) {
  const log: string[] = [];
  const state: UploadState & { lastSynced: string | null } = {
    lastSynced,
    setSyncing: (on) => log.push(on ? "syncing" : "idle"),
    setLastSynced: (update) => {
      state.lastSynced = update(state.lastSynced);
    },
  };
  return { state, log };
}

describe("getting the key", () => {
  it("imports the stored key and stores nothing", async () => {
    const text = await exportKeyText(await generateMasterKey());
    const s = services({ stored: text });
    const key = await getMasterKey(s.services);
    expect(await exportKeyText(key)).toBe(text);
    expect(s.saved).toEqual([]);
  });

  it("makes and stores a key when none is stored", async () => {
    const s = services({ stored: null });
    const key = await getMasterKey(s.services);
    expect(s.saved).toEqual([await exportKeyText(key)]);
  });

  it.each([
    ["the stored key cannot be read", { loadError: "the keyring is locked" }, "the keyring is locked"],
    ["the new key cannot be saved", { stored: null, saveError: "no Secret Service" }, "no Secret Service"],
  ])("fails when %s, and no key is left behind", async (_, script, reason) => {
    const s = services(script);
    await expect(getMasterKey(s.services)).rejects.toBe(reason);
    expect(s.saved).toEqual([]);
  });

  it.each([
    ["not JSON", "abc"],
    ["not a key", "{}"],
    ["an AES-128 key", '{"kty":"oct","k":"AAAAAAAAAAAAAAAAAAAAAA"}'],
  ])("fails on a stored text that is %s, and never replaces it", async (_, stored) => {
    const s = services({ stored });
    await expect(getMasterKey(s.services)).rejects.toThrow(INVALID_KEY);
    expect(s.saved).toEqual([]);
  });
});

describe("making and importing a key, one at a time", () => {
  // A secret store whose every read and save waits until the test lets the
  // oldest one through, and a key queue that counts the steps asked of it.
  function heldStore() {
    let stored: string | null = null;
    const held: Array<{ what: string; go: () => void }> = [];
    const hold = (what: string) => new Promise<void>((go) => held.push({ what, go }));
    const queue = serialSteps();
    let asked = 0;
    const services = {
      readKey: async () => {
        await hold("read");
        return stored;
      },
      saveKey: async (key: string) => {
        await hold("save");
        stored = key;
      },
      keySteps: <T>(step: () => Promise<T>) => {
        asked++;
        return queue(step);
      },
    };
    const waitFor = (check: () => void) => vi.waitFor(check, { timeout: 10_000 });
    return {
      services,
      stored: () => stored,
      asked: () => asked,
      held: () => held.map((h) => h.what),
      letThrough: () => held.shift()!.go(),
      waitFor,
    };
  }

  it("an import confirmed while a key is being made waits, then replaces it", async () => {
    const store = heldStore();
    const imported = await exportKeyText(await generateMasterKey());
    const made = getMasterKey(store.services);
    await store.waitFor(() => expect(store.held()).toEqual(["read"]));
    store.letThrough();
    await store.waitFor(() => expect(store.held()).toEqual(["save"]));

    const outcome = importMasterKeyText(imported, () => true, store.services);
    await store.waitFor(() => expect(store.asked()).toBe(2));
    expect(store.held()).toEqual(["save"]);
    store.letThrough();
    const madeText = await exportKeyText(await made);
    expect(store.stored()).toBe(madeText);

    await store.waitFor(() => expect(store.held()).toEqual(["save"]));
    store.letThrough();
    expect(await outcome).toBe("imported");
    expect(store.stored()).toBe(imported);
  });

  it("a key wanted after an import reads the imported key and makes none", async () => {
    const store = heldStore();
    const imported = await exportKeyText(await generateMasterKey());
    const outcome = importMasterKeyText(imported, () => true, store.services);
    await store.waitFor(() => expect(store.held()).toEqual(["save"]));

    const key = getMasterKey(store.services);
    await store.waitFor(() => expect(store.asked()).toBe(2));
    expect(store.held()).toEqual(["save"]);
    store.letThrough();
    expect(await outcome).toBe("imported");
    await store.waitFor(() => expect(store.held()).toEqual(["read"]));
    store.letThrough();
    expect(await exportKeyText(await key)).toBe(imported);
    expect(store.held()).toEqual([]);
  });
});

describe("one upload", () => {
  const user = { email: 'ada+\u00e9"q"@example.com' };
  const p = project("p1", { name: 'N\u00e4me "x"' });
  let consoleError: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => consoleError.mockRestore());

  it("sends the address, the id and name in clear and the sealed project, then shows the time", async () => {
    const text = await exportKeyText(await generateMasterKey());
    const s = services({ stored: text, reply: { success: true, lastSync: 1_765_880_430_000 } });
    const { state, log } = uploadState();
    await syncActiveProject(user, p, state, s.services);
    expect(s.uploads).toEqual([
      {
        email: user.email,
        projectId: "p1",
        projectName: p.name,
        projectData: { encrypted: true, payload: "sealed p1" },
      },
    ]);
    expect(log).toEqual(["syncing", "idle"]);
    expect(state.lastSynced).toBe(new Date(1_765_880_430_000).toLocaleTimeString());
    expect(consoleError).not.toHaveBeenCalled();
  });

  it.each([
    { case: "success false", reply: { success: false, lastSync: "2026-01-01T00:00:00Z" }, failed: false },
    { case: "success as text", reply: { success: "true", lastSync: "2026-01-01T00:00:00Z" }, failed: false },
    { case: "a lastSync that is no date", reply: { success: true, lastSync: "soon" }, failed: false },
    { case: "no lastSync", reply: { success: true }, failed: false },
    { case: "a reply that is a list", reply: [1], failed: true },
    { case: "a reply that is a text", reply: "OK", failed: true },
    { case: "a reply of null", reply: null, failed: true },
  ])("$case keeps the time shown before", async ({ reply, failed }) => {
    const s = services({ stored: await exportKeyText(await generateMasterKey()), reply });
    const { state, log } = uploadState("10:00:00");
    await syncActiveProject(user, p, state, s.services);
    expect(state.lastSynced).toBe("10:00:00");
    expect(log).toEqual(["syncing", "idle"]);
    expect(consoleError.mock.calls.map((call: unknown[]) => call[0])).toEqual(failed ? ["Sync Failed"] : []);
  });

  it.each([
    ["the key cannot be read", { loadError: "locked" }, 0],
    ["the call is rejected", { stored: null, uploadError: "Sync failed: 500" }, 1],
  ])("goes to the console only when %s", async (_, script, sent) => {
    const s = services(script);
    const { state, log } = uploadState("10:00:00");
    await syncActiveProject(user, p, state, s.services);
    expect(s.uploads).toHaveLength(sent);
    expect(log).toEqual(["syncing", "idle"]);
    expect(state.lastSynced).toBe("10:00:00");
    expect(consoleError).toHaveBeenCalledWith("Sync Failed", expect.anything());
  });
});

describe("the last upload's moment", () => {
  const at = Date.UTC(2026, 11, 16, 10, 20, 30);
  it.each([
    ["a date-time text", "2026-12-16T10:20:30.000Z", new Date(at).toLocaleTimeString()],
    ["milliseconds", at, new Date(at).toLocaleTimeString()],
    ["milliseconds as text", String(at), new Date(at).toLocaleTimeString()],
    ["a word", "yesterday", null],
    ["an empty text", "", null],
    ["a date past the range", 9e15, null],
    ["NaN", Number.NaN, null],
    ["an object", { at }, null],
    ["nothing", undefined, null],
  ])("%s", (_, value, text) => {
    expect(lastSyncText(value)).toBe(text);
  });
});

describe("the upload queue", () => {
  function controlled() {
    const started: string[] = [];
    const finish: Array<() => void> = [];
    const job = (name: string) => () => {
      started.push(name);
      return new Promise<void>((resolve) => finish.push(resolve));
    };
    return { started, finish, job };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it("runs one at a time; of the jobs that fall due meanwhile only the last runs, after", async () => {
    const queue = uploadQueue();
    const { started, finish, job } = controlled();
    queue.add(job("a"));
    queue.add(job("b"));
    queue.add(job("c"));
    expect(started).toEqual(["a"]);
    finish[0]!();
    await settle();
    expect(started).toEqual(["a", "c"]);
    finish[1]!();
    await settle();
    expect(started).toEqual(["a", "c"]);
    queue.add(job("d"));
    expect(started).toEqual(["a", "c", "d"]);
  });

  it("drops a waiting job, and goes on after a job that throws", async () => {
    const queue = uploadQueue();
    const { started, finish, job } = controlled();
    queue.add(job("a"));
    queue.add(job("b"));
    queue.dropWaiting();
    finish[0]!();
    await settle();
    expect(started).toEqual(["a"]);
    queue.add(() => Promise.reject(new Error("boom")));
    await settle();
    queue.add(job("e"));
    expect(started).toEqual(["a", "e"]);
  });
});
