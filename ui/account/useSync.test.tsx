import { renderHook } from "@testing-library/react";
import type { ProjectUploadArgs } from "../native/sync";
import type { Project, User } from "../store/records";
import { serialSteps } from "../store/serialSteps";
import { project } from "../test/builders";
import { exportKeyText, generateMasterKey } from "./syncCrypto";
import type { SyncServices } from "./syncUpload";
import { SYNC_QUIET_MS, useSync } from "./useSync";

let keyText: string;
beforeAll(async () => {
  keyText = await exportKeyText(await generateMasterKey());
});

// Uploads that end, or fail, when the test says so.
function heldUploads() {
  const seen: ProjectUploadArgs[] = [];
  const finish: Array<() => void> = [];
  const refuse: Array<(message: string) => void> = [];
  const services: SyncServices = {
    readKey: async () => keyText,
    saveKey: async () => {},
    keySteps: serialSteps(),
    encrypt: async (p) => `sealed ${p.name}`,
    upload: (args) => {
      seen.push(args);
      return new Promise((resolve, reject) => {
        finish.push(() => resolve({ success: true, lastSync: 0 }));
        refuse.push((message) => reject(message));
      });
    },
  };
  return { seen, finish, refuse, services };
}

const ada: User = { email: "ada@example.com" };
const names = (seen: ProjectUploadArgs[]) => seen.map((u) => `${u.email} ${u.projectName}`);

function start(services: SyncServices, user: User | null, activeProject: Project | undefined) {
  const state = { syncing: [] as boolean[] };
  const hook = renderHook(
    (props: { user: User | null; activeProject: Project | undefined }) =>
      useSync({
        ...props,
        services,
        setSyncing: (on) => state.syncing.push(on),
        setLastSynced: () => {},
      }),
    { initialProps: { user, activeProject } },
  );
  return { ...hook, state };
}

// Only the trigger's own timers are faked; the key import settles for real.
beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => vi.useRealTimers());

// Lets the key import and the other promises of an upload settle.
const settle = () => vi.advanceTimersByTimeAsync(0).then(() => new Promise((r) => setImmediate(r)));

describe("the sync trigger", () => {
  it("uploads once, five seconds after the last of several changes", async () => {
    const { seen, services } = heldUploads();
    const p1 = project("p1", { name: "v1" });
    const { rerender } = start(services, ada, p1);
    await vi.advanceTimersByTimeAsync(3000);
    rerender({ user: ada, activeProject: { ...p1, name: "v2" } });
    await vi.advanceTimersByTimeAsync(3000);
    rerender({ user: ada, activeProject: { ...p1, name: "v3" } });
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS - 1);
    await settle();
    expect(seen).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(names(seen)).toEqual(["ada@example.com v3"]));
  });

  it.each([
    ["nobody is signed in", null, project("p1")],
    ["there is no active project", ada, undefined],
  ])("does nothing when %s", async (_, user, activeProject) => {
    const { seen, services } = heldUploads();
    start(services, user, activeProject);
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS * 3);
    await settle();
    expect(seen).toEqual([]);
  });

  it("is cancelled by signing out, and by the end of the view", async () => {
    const { seen, services } = heldUploads();
    const { rerender, unmount } = start(services, ada, project("p1"));
    await vi.advanceTimersByTimeAsync(4000);
    rerender({ user: null, activeProject: project("p1") });
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS * 2);
    rerender({ user: ada, activeProject: project("p2") });
    await vi.advanceTimersByTimeAsync(4000);
    unmount();
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS * 2);
    await settle();
    expect(seen).toEqual([]);
  });

  it("uploads another project once it is selected, for the user of that moment", async () => {
    const { seen, services } = heldUploads();
    const { rerender } = start(services, ada, project("p1", { name: "one" }));
    rerender({ user: { email: "bob@example.com" }, activeProject: project("p2", { name: "two" }) });
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS);
    await vi.waitFor(() => expect(names(seen)).toEqual(["bob@example.com two"]));
  });

  it("runs one upload at a time: changes during one lead to exactly one more, after it", async () => {
    const { seen, finish, services } = heldUploads();
    const p = project("p1", { name: "v1" });
    const { rerender, state } = start(services, ada, p);
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS);
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    rerender({ user: ada, activeProject: { ...p, name: "v2" } });
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS);
    rerender({ user: ada, activeProject: { ...p, name: "v3" } });
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS);
    await settle();
    expect(seen).toHaveLength(1);
    finish[0]!();
    await vi.waitFor(() => expect(names(seen)).toEqual(["ada@example.com v1", "ada@example.com v3"]));
    finish[1]!();
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS * 2);
    await settle();
    expect(seen).toHaveLength(2);
    expect(state.syncing).toEqual([true, false, true, false]);
  });

  // An upload the service never answered is given up natively after its
  // stall limit; the change that waited for it is uploaded next.
  it("goes on after an upload that fails, with the change that waited for it", async () => {
    const { seen, finish, refuse, services } = heldUploads();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const p = project("p1", { name: "v1" });
    const { rerender, state } = start(services, ada, p);
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS);
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    rerender({ user: ada, activeProject: { ...p, name: "v2" } });
    await vi.advanceTimersByTimeAsync(SYNC_QUIET_MS);
    await settle();
    expect(seen).toHaveLength(1);
    refuse[0]!("error sending request for url (https://quorvell.app/api/desktop/sync)");
    await vi.waitFor(() => expect(names(seen)).toEqual(["ada@example.com v1", "ada@example.com v2"]));
    expect(logged).toHaveBeenCalledWith("Sync Failed", expect.stringContaining("error sending request"));
    finish[1]!();
    await vi.waitFor(() => expect(state.syncing).toEqual([true, false, true, false]));
    logged.mockRestore();
  });
});
