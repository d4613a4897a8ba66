import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { NativeBridge } from "../native/bridge";
import { DATA_FOLDER, nativeFiles } from "../native/testing";
import { DEFAULT_TOAST_DURATION } from "../shell/toastContext";
import { STORAGE_KEYS } from "../store/storage";
import { projectListText } from "../store/orderedJson";
import { entry, envMap, folder, plainEnvs, project, request } from "../test/builders";
import { useEngineStorage, type EngineStorage } from "../test/engineStorage";
import { flushStoredState } from "../test/flushStorage";
import { model, startAppModel, storedProjects } from "./testing";
import type { AppModel } from "./useAppModel";
import { FULL_RETRY_FIRST_MS, PERSIST_QUIET_MS } from "./projectListWriter";

const dialog = () => screen.getByRole("dialog");

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
});

describe("start-up", () => {
  it("with empty storage makes the first project and writes every key", () => {
    startAppModel();
    expect(model.projects.map((p) => [p.id, p.name])).toEqual([["default-project", "My First Project"]]);
    expect(model.activeProjectId).toBe("default-project");
    expect(plainEnvs(model.environments)).toEqual({ "No Environment": {} });
    expect([model.showHome, model.activePage, model.user, model.methodCasing, model.sidebarWidth]).toEqual([
      true,
      null,
      null,
      "upper",
      320,
    ]);
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.defaultHeaders)!)).toHaveLength(3);
    flushStoredState();
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(projectListText(model.projects));
    expect(localStorage.getItem(STORAGE_KEYS.casing)).toBe("upper");
    expect(localStorage.getItem(STORAGE_KEYS.sidebarWidth)).toBe("320");
    expect(document.documentElement).toHaveClass("theme-lime");
  });

  it("restores what was stored", () => {
    startAppModel({
      [STORAGE_KEYS.projects]: projectListText([project("p1"), project("p2")]),
      [STORAGE_KEYS.casing]: "lower",
      [STORAGE_KEYS.sidebarWidth]: "614.4",
      [STORAGE_KEYS.user]: '{"email":"me@example.com"}',
      [STORAGE_KEYS.theme]: "Rose",
      [STORAGE_KEYS.defaultHeaders]: "[]",
    });
    expect(model.activeProjectId).toBe("p1");
    expect([model.methodCasing, model.sidebarWidth, model.user]).toEqual(["lower", 614, { email: "me@example.com" }]);
    expect(model.defaultHeaders).toEqual([]);
    expect(model.request.headers).toEqual([{ key: "", value: "", enabled: true }]);
    expect(document.documentElement).toHaveClass("theme-rose");
    flushStoredState();
    expect(localStorage.getItem(STORAGE_KEYS.sidebarWidth)).toBe("614");
  });

  it("keeps an unreadable project list under the backup key before a new list replaces it", async () => {
    startAppModel({ [STORAGE_KEYS.projects]: "[{broken" });
    expect(model.projects).toEqual([]);
    expect(localStorage.getItem(STORAGE_KEYS.projectsBackup)).toBe("[{broken");
    act(() => model.createProject());
    await userEvent.type(screen.getByRole("textbox"), "Fresh{Enter}");
    expect(storedProjects().map((p: { name: string }) => p.name)).toEqual(["Fresh"]);
    expect(localStorage.getItem(STORAGE_KEYS.projectsBackup)).toBe("[{broken");
  });
});

describe("a stored list that cannot be read, when local storage has no room for a copy", () => {
  afterEach(() => {
    window.__QUORVELL__ = undefined;
  });

  // Three million characters: a second copy beside it does not fit.
  const unreadable = "[{broken" + "x".repeat(3_000_000);

  async function makeProject(name: string) {
    act(() => model.createProject());
    await userEvent.type(screen.getByRole("textbox"), `${name}{Enter}`);
  }

  it("goes into a file named in the notice, and saving goes on", async () => {
    const files = nativeFiles();
    startAppModel({ [STORAGE_KEYS.projects]: unreadable });
    const kept = await screen.findByText(/A copy of it is kept in the file/);
    const [path] = [...files.keys()];
    expect(path).toMatch(new RegExp(`^${DATA_FOLDER}/quorvell-projects-unreadable-\\d{8}T\\d{6}\\.\\d{3}Z\\.json$`));
    expect(kept).toHaveTextContent(path!);
    expect(files.get(path!)).toBe(unreadable);
    expect(localStorage.getItem(STORAGE_KEYS.projectsBackup)).toBeNull();
    await makeProject("Fresh");
    expect(storedProjects().map((p: { name: string }) => p.name)).toEqual(["Fresh"]);
    expect(screen.queryByText("Could not save")).toBeNull();
  });

  it("is saved over, and said so, when no file can be written either", async () => {
    nativeFiles("No space left on device");
    startAppModel({ [STORAGE_KEYS.projects]: unreadable });
    await screen.findByText(/Keeping a copy of it failed \(No space left on device\)/);
    await makeProject("Fresh");
    expect(storedProjects().map((p: { name: string }) => p.name)).toEqual(["Fresh"]);
  });

  it("waits for the copy before the list is written over", async () => {
    let finish!: () => void;
    const written: string[] = [];
    window.__QUORVELL__ = {
      invoke: async (cmd: string, args?: object) => {
        if (cmd === "plugin:path|resolve_directory") return DATA_FOLDER;
        if (cmd === "plugin:updater|check") return null;
        await new Promise<void>((resolve) => (finish = resolve));
        written.push((args as { data: string }).data);
        return null;
      },
    } as Partial<NativeBridge> as NativeBridge;
    startAppModel({ [STORAGE_KEYS.projects]: unreadable });
    await makeProject("Fresh");
    flushStoredState();
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(unreadable);
    await act(async () => finish());
    expect(written).toEqual([unreadable]);
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.projects)!).map((p: { name: string }) => p.name)).toEqual([
      "Fresh",
    ]);
  });

  it("an earlier copy under the backup key moves into a file once the list needs its room", async () => {
    const files = nativeFiles();
    const history = Array.from({ length: 12 }, (_, i) => entry(`h${i}`, { body: "b".repeat(150_000) }));
    startAppModel({
      // Room for the list with eleven of the entries beside it, not twelve.
      [STORAGE_KEYS.projectsBackup]: "[{earlier" + "e".repeat(3_270_000),
      [STORAGE_KEYS.projects]: projectListText([project("p1", { history: history.slice(1) })]),
    });
    act(() => model.setHistory(history));
    flushStoredState();
    await screen.findByText(/It was moved out of local storage into the file/);
    const [path] = [...files.keys()];
    expect(path).toMatch(new RegExp(`^${DATA_FOLDER}/quorvell-projects-backup-.*\\.json$`));
    expect(files.get(path!)).toMatch(/^\[\{earlier/);
    expect(localStorage.getItem(STORAGE_KEYS.projectsBackup)).toBeNull();
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.projects)!)[0].history).toHaveLength(12);
    expect(screen.queryByText("Storage is full")).toBeNull();
  });
});

describe("operations open their dialogs with the exact texts", () => {
  const seeded = () =>
    startAppModel({
      [STORAGE_KEYS.projects]: projectListText([
        project("p1", {
          name: "Main",
          collections: [folder("0.1", { name: "Users", requests: [request({ id: "r1", name: "List" })] })],
        }),
        project("p2"),
      ]),
    });

  it.each([
    ["createProject", (m: AppModel) => m.createProject(), "New Project", "Project name:", "e.g. API Docs", ""],
    ["renameProject", (m: AppModel) => m.renameProject("p1"), "Rename Project", "New name:", "Type here...", "Main"],
    [
      "createEnvironment",
      (m: AppModel) => m.createEnvironment(),
      "New Environment",
      "Environment name:",
      "e.g. Staging",
      "",
    ],
    ["addSubfolder", (m: AppModel) => m.addSubfolder("0.1"), "New Folder", "Folder name:", "Type here...", ""],
    [
      "renameCollection",
      (m: AppModel) => m.renameCollection("0.1", "Users"),
      "Rename",
      "New name:",
      "Type here...",
      "Users",
    ],
    [
      "createInCollection",
      (m: AppModel) => m.createInCollection("0.1"),
      "New Request",
      "Enter request name:",
      "Type here...",
      "New Request",
    ],
    [
      "renameRequest",
      (m: AppModel) => m.renameRequest("r1", "List"),
      "Rename Request",
      "New name:",
      "Type here...",
      "List",
    ],
  ])("%s: a prompt", (_label, open, title, message, placeholder, text) => {
    seeded();
    act(() => open(model));
    expect(dialog()).toHaveAccessibleName(title);
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(screen.getByRole("textbox")).toHaveAttribute("placeholder", placeholder);
    expect(screen.getByRole("textbox")).toHaveValue(text);
  });

  it.each([
    ["deleteProject", (m: AppModel) => m.deleteProject("p2", "Second"), "Delete Project", 'Delete "Second"?'],
    ["deleteEnvironment", (m: AppModel) => m.deleteEnvironment("Dev"), "Delete Environment", 'Delete "Dev"?'],
    ["deleteCollection", (m: AppModel) => m.deleteCollection("0.1", "Users"), "Delete", 'Delete "Users"?'],
    [
      "deleteCollectionRequest",
      (m: AppModel) => m.deleteCollectionRequest("0.1", "r1", "List"),
      "Delete Request",
      'Remove "List"?',
    ],
  ])("%s: a confirmation with Delete and Keep", (_label, open, title, message) => {
    seeded();
    act(() => open(model));
    expect(dialog()).toHaveAccessibleName(title);
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Keep" })).toBeInTheDocument();
  });

  it.each([
    ["deleting No Environment", (m: AppModel) => m.deleteEnvironment("No Environment")],
    ["renaming a missing project", (m: AppModel) => m.renameProject("gone")],
  ])("%s opens no dialog", (_label, open) => {
    seeded();
    act(() => open(model));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("cancelling changes nothing; confirming makes the change and closes", async () => {
    seeded();
    act(() => model.deleteProject("p1", "Main"));
    await userEvent.click(screen.getByRole("button", { name: "Keep" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(model.projects).toHaveLength(2);
    act(() => model.deleteProject("p1", "Main"));
    await userEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(model.projects.map((p) => p.id)).toEqual(["p2"]);
    expect(model.activeProjectId).toBe("p2");
    act(() => model.setHistory((h) => [entry("after-delete"), ...h]));
    expect(storedProjects()[0].history[0].id).toBe("after-delete");
  });
});

describe("the current request", () => {
  const twoProjects = () =>
    startAppModel({
      [STORAGE_KEYS.projects]: projectListText([
        project("p1", {
          collections: [folder("0.1", { requests: [request({ id: "r1", name: "List", url: "http://a" })] })],
          history: [entry("h1")],
        }),
        project("p2"),
      ]),
    });

  it("editing a picked collection request saves it into the tree at once and into storage", () => {
    twoProjects();
    act(() => model.selectRequest(model.collections[0].requests[0]));
    act(() => model.setRequest((r) => ({ ...r, url: "http://b" })));
    expect(model.collections[0].requests[0].url).toBe("http://b");
    expect(storedProjects()[0].collections[0].requests[0].url).toBe("http://b");
  });

  it("stores a burst of edits once they pause, and what waits at once when the page goes away", () => {
    vi.useFakeTimers();
    try {
      twoProjects();
      act(() => model.selectRequest(model.collections[0].requests[0]));
      act(() => vi.advanceTimersByTime(PERSIST_QUIET_MS));
      const writes = vi.spyOn(Storage.prototype, "setItem");
      const listWrites = () => writes.mock.calls.filter(([key]) => key === STORAGE_KEYS.projects).length;
      const storedUrl = () =>
        JSON.parse(localStorage.getItem(STORAGE_KEYS.projects)!)[0].collections[0].requests[0].url;
      for (const url of ["http://b", "http://bc", "http://bcd"]) {
        act(() => model.setRequest((r) => ({ ...r, url })));
        act(() => vi.advanceTimersByTime(PERSIST_QUIET_MS / 3));
      }
      expect(listWrites()).toBe(0);
      act(() => vi.advanceTimersByTime(PERSIST_QUIET_MS));
      expect(listWrites()).toBe(1);
      expect(storedUrl()).toBe("http://bcd");

      act(() => model.setRequest((r) => ({ ...r, url: "http://e" })));
      act(() => window.dispatchEvent(new Event("pagehide")));
      expect(storedUrl()).toBe("http://e");
      act(() => model.setRequest((r) => ({ ...r, url: "http://f" })));
      act(() => window.__quorvellFlush!());
      expect(storedUrl()).toBe("http://f");
      writes.mockRestore();
    } finally {
      vi.useRealTimers();
    }
  });

  it("edits after switching projects still go only to the project the request came from", () => {
    twoProjects();
    act(() => model.selectRequest(model.history[0]));
    act(() => model.selectProject("p2"));
    act(() => model.setRequest((r) => ({ ...r, url: "http://edited" })));
    expect(model.projects[0].history[0].url).toBe("http://edited");
    expect(model.projects[1].history).toEqual([]);
  });

  it("saving proposes the URL's last part and makes the copy the current request", async () => {
    twoProjects();
    act(() => model.setRequest((r) => ({ ...r, url: "https://api.example.com/users" })));
    act(() => model.openSaveDialog("0.1"));
    expect(screen.getByPlaceholderText("e.g. Login API")).toHaveValue("users");
    await userEvent.type(screen.getByPlaceholderText("e.g. Login API"), "{Enter}");
    const saved = model.collections[0].requests[0];
    expect(saved).toMatchObject({ name: "users", url: "https://api.example.com/users" });
    expect(model.request.id).toBe(saved.id);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a new project brings a fresh request and leaves the home screen", async () => {
    twoProjects();
    act(() => model.selectRequest(model.history[0]));
    act(() => model.createProject());
    await userEvent.type(screen.getByRole("textbox"), "  API Docs {Enter}");
    expect(model.activeProject?.name).toBe("API Docs");
    expect(model.request).not.toHaveProperty("id");
    expect([model.showHome, model.activePage]).toEqual([false, null]);
  });

  it("renaming the request being edited keeps the new name", async () => {
    twoProjects();
    act(() => model.selectRequest(model.collections[0].requests[0]));
    act(() => model.renameRequest("r1", "List"));
    const input = screen.getByRole("textbox");
    await userEvent.clear(input);
    await userEvent.type(input, "Renamed{Enter}");
    act(() => model.setRequest((r) => ({ ...r, url: "http://c" })));
    expect(model.collections[0].requests[0]).toMatchObject({ name: "Renamed", url: "http://c" });
  });
});

describe("the inline collection input", () => {
  it.each([
    ["a name of blanks is taken as typed", "   ", ["   "], false],
    ["an empty name creates nothing and leaves the input open", "", [], true],
  ])("%s", (_label, name, created, stillOpen) => {
    startAppModel();
    act(() => model.startCreateCollection());
    act(() => model.setNewCollectionName(name));
    act(() => model.confirmCreateCollection());
    expect(model.collections.map((f) => f.name)).toEqual(created);
    expect(model.isCreatingCollection).toBe(stillOpen);
    if (created.length) expect(model.collections[0]).toMatchObject({ requests: [], folders: [], isOpen: true });
  });

  it("cancelling keeps the typed name for the next time", () => {
    startAppModel();
    act(() => model.startCreateCollection());
    act(() => model.setNewCollectionName("Half"));
    act(() => model.cancelCreateCollection());
    expect([model.isCreatingCollection, model.newCollectionName]).toEqual([false, "Half"]);
  });
});

describe("navigation", () => {
  it.each([
    ["history", { activePage: "history", showHome: false, showSettings: false }],
    ["settings", { activePage: null, showHome: false, showSettings: true }],
    ["home", { activePage: null, showHome: true, showSettings: false }],
    [null, { activePage: null, showHome: false, showSettings: false }],
  ] as const)("changePage(%j)", (page, expected) => {
    startAppModel();
    act(() => model.selectProject("default-project"));
    act(() => model.changePage("history"));
    act(() => model.changePage(page));
    expect({ activePage: model.activePage, showHome: model.showHome, showSettings: model.showSettings }).toEqual(
      expected,
    );
  });

  it("selecting in the side panel keeps its page; selecting from the request bar closes it", () => {
    startAppModel({ [STORAGE_KEYS.projects]: projectListText([project("p1"), project("p2")]) });
    act(() => model.selectProject("p1"));
    act(() => model.changePage("projects"));
    act(() => model.setActiveProjectId("p2"));
    expect([model.activeProjectId, model.activePage]).toEqual(["p2", "projects"]);
    act(() => model.selectProject("p1"));
    expect([model.activeProjectId, model.activePage]).toEqual(["p1", null]);
  });
});

describe("environments through the model", () => {
  it("a new environment with a taken name selects the existing one", async () => {
    startAppModel({
      [STORAGE_KEYS.projects]: projectListText([
        project("p1", { environments: envMap({ "No Environment": {}, Dev: { a: "1" } }) }),
      ]),
    });
    act(() => model.createEnvironment());
    await userEvent.type(screen.getByRole("textbox"), "Dev{Enter}");
    expect(model.activeEnv).toBe("Dev");
    expect([...model.activeVariables]).toEqual([["a", "1"]]);
  });

  it("a rename to a taken variable name is refused", () => {
    startAppModel({
      [STORAGE_KEYS.projects]: projectListText([project("p1", { environments: envMap({ Dev: { a: "1", b: "2" } }) })]),
    });
    let applied = true;
    act(() => {
      applied = model.renameVariable("Dev", "a", "b");
    });
    expect(applied).toBe(false);
    expect([...model.environments.get("Dev")!]).toEqual([
      ["a", "1"],
      ["b", "2"],
    ]);
  });
});

describe("when storage is full", () => {
  // Fills the origin's storage to its real limit, so any write that grows it fails.
  function fillStorage() {
    let used = 0;
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i)!;
      used += key.length + localStorage.getItem(key)!.length;
    }
    localStorage.setItem("filler", "z".repeat(5_000_000 - used - "filler".length));
  }

  it("a failed write is told once and the state in memory stays", () => {
    startAppModel();
    flushStoredState();
    fillStorage();
    act(() => model.setCollections((c) => [...c, folder("0.1")]));
    flushStoredState();
    act(() => model.setCollections((c) => [...c, folder("0.2")]));
    flushStoredState();
    expect(screen.getAllByText("Could not save")).toHaveLength(1);
    expect(screen.getByText(/Your projects could not be written to local storage/)).toBeInTheDocument();
    expect(model.collections.map((f) => f.id)).toEqual(["0.1", "0.2"]);
    expect(storedProjects()[0].collections).toEqual([]);
  });

  it("an answer larger than all of storage is left out of it and said so once, not as a full storage", () => {
    startAppModel();
    const huge = () =>
      entry(String(Math.random()), {
        response: { status: 200, body: "h".repeat(6_000_000), headers: {}, time: "", size: "" },
      });
    act(() => model.setHistory((h) => [huge(), entry("small"), ...h]));
    flushStoredState();
    act(() => model.setHistory((h) => [huge(), ...h]));
    flushStoredState();
    expect(screen.getAllByText("Answer too large to store")).toHaveLength(1);
    expect(
      screen.getByText(
        "Your projects, collections and environments were saved. An answer in the history is larger than all of local storage (5.2 MB), so its entry is not stored and stays only in this window until it closes.",
      ),
    ).toBeInTheDocument();
    expect(screen.queryByText("Storage is full")).toBeNull();
    expect(model.history).toHaveLength(3);
    expect(storedProjects()[0].history.map((h: { id: string }) => h.id)).toEqual(["small"]);
  });

  describe("with the engine's quota", () => {
    let restore: () => void;
    beforeEach(() => {
      restore = useEngineStorage().restore;
      vi.useFakeTimers();
    });
    afterEach(() => {
      vi.useRealTimers();
      restore();
    });
    const mib = (id: string) =>
      entry(id, { response: { status: 200, body: "x".repeat(1024 * 1024), headers: {}, time: "", size: "" } });

    it("seven 1 MiB entries keep the newest four, told once with a notice that goes by itself", () => {
      startAppModel();
      act(() => model.setHistory(["e4", "e3", "e2", "e1", "e0"].map(mib)));
      flushStoredState();
      act(() => model.setHistory((h) => [mib("e6"), mib("e5"), ...h]));
      flushStoredState();
      expect(screen.getAllByText("Storage is full")).toHaveLength(1);
      expect(
        screen.getByText(/^Your projects, collections and environments were saved\. 1 history entry was not stored/),
      ).toBeInTheDocument();
      expect(storedProjects()[0].history.map((h: { id: string }) => h.id)).toEqual(["e6", "e5", "e4", "e3"]);
      expect(model.history).toHaveLength(7);
      act(() => vi.advanceTimersByTime(DEFAULT_TOAST_DURATION));
      expect(screen.queryByText("Storage is full")).toBeNull();
    });

    it("while the list cannot be stored its tries back off instead of following every pause", () => {
      const storage = localStorage as EngineStorage;
      startAppModel();
      flushStoredState();
      const stored = localStorage.getItem(STORAGE_KEYS.projects)!;
      act(() => model.setCollections([folder("0.1")]));
      // Room for all but the last byte of the changed list.
      localStorage.setItem(
        "filler",
        "z".repeat(storage.free() + stored.length - projectListText(model.projects).length + 1 - "filler".length),
      );
      const tries = () => storage.writesOf(STORAGE_KEYS.projects);
      const before = tries();
      const pause = () => act(() => vi.advanceTimersByTime(PERSIST_QUIET_MS));
      pause();
      expect(tries()).toBe(before + 1);
      expect(screen.getByText("Could not save")).toBeInTheDocument();
      // Changes and pauses within the first wait try nothing; each list is
      // as long as the first, so every try makes its text and is refused.
      for (let i = 2; i <= 5; i++) {
        act(() => model.setCollections([folder(`0.${i}`)]));
        pause();
      }
      expect(tries()).toBe(before + 1);
      act(() => vi.advanceTimersByTime(FULL_RETRY_FIRST_MS - 4 * PERSIST_QUIET_MS - 1));
      expect(tries()).toBe(before + 1);
      act(() => vi.advanceTimersByTime(1));
      expect(tries()).toBe(before + 2);
      // The next wait is twice as long.
      act(() => vi.advanceTimersByTime(FULL_RETRY_FIRST_MS * 2 - 1));
      expect(tries()).toBe(before + 2);
      act(() => vi.advanceTimersByTime(1));
      expect(tries()).toBe(before + 3);
      // A page that goes away tries at once, and what fits is stored.
      localStorage.removeItem("filler");
      flushStoredState();
      expect(tries()).toBe(before + 4);
      expect(storedProjects()[0].collections.map((f: { id: string }) => f.id)).toEqual(["0.5"]);
      expect(screen.queryByText("Could not save")).toBeNull();
      expect(localStorage.getItem(STORAGE_KEYS.casing)).toBe("upper");
    });

    it("a notice that the list does not fit names its largest parts, and saving goes on once one is removed", () => {
      startAppModel();
      flushStoredState();
      act(() => model.updateVariable("No Environment", "small", "s".repeat(100_000)));
      act(() => model.updateVariable("No Environment", "huge", "a".repeat(6_000_000)));
      flushStoredState();
      expect(screen.getByText("Could not save")).toBeInTheDocument();
      expect(
        screen.getByText(
          "Your projects could not be written to local storage (the list needs more than the 5.2 MB there is room for). " +
            'The largest parts are the variable "huge" in the environment "No Environment" of "My First Project" (6.0 MB), ' +
            'the variable "small" in the environment "No Environment" of "My First Project" (0.1 MB); ' +
            "removing what you do not need lets saving go on. " +
            "Changes stay in this window until it closes.",
        ),
      ).toBeInTheDocument();
      act(() => model.deleteVariable("No Environment", "huge"));
      flushStoredState();
      expect(screen.queryByText("Could not save")).toBeNull();
      expect(storedProjects()[0].environments["No Environment"]).toEqual({ small: "s".repeat(100_000) });
    });

    it("a failure notice stays while the list cannot be written and closes once it can", () => {
      startAppModel();
      flushStoredState();
      localStorage.setItem("filler", "z".repeat((localStorage as EngineStorage).free() - "filler".length));
      act(() => model.setCollections((c) => [...c, folder("0.1")]));
      flushStoredState();
      act(() => vi.advanceTimersByTime(10 * DEFAULT_TOAST_DURATION));
      expect(screen.getByText("Could not save")).toBeInTheDocument();
      localStorage.removeItem("filler");
      act(() => model.setCollections((c) => [...c, folder("0.2")]));
      flushStoredState();
      expect(screen.queryByText("Could not save")).toBeNull();
      expect(storedProjects()[0].collections.map((f: { id: string }) => f.id)).toEqual(["0.1", "0.2"]);
    });
  });

  it("a list whose text cannot be made is told, and the state in memory stays", () => {
    startAppModel();
    flushStoredState();
    const before = localStorage.getItem(STORAGE_KEYS.projects);
    act(() => model.setEnvironments(envMap({ "No Environment": {}, Dev: { n: 1n as unknown as string } })));
    flushStoredState();
    expect(screen.getByText("Could not save")).toBeInTheDocument();
    expect(screen.getByText(/Your projects could not be written to local storage \(.*BigInt/)).toBeInTheDocument();
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(before);
    expect(model.environments.get("Dev")!.get("n")).toBe(1n);
  });

  it("a large history is cut in storage, never the collections", () => {
    startAppModel();
    flushStoredState();
    fillStorage();
    act(() => model.setHistory([entry("big", { body: "b".repeat(1000) })]));
    flushStoredState();
    expect(screen.getByText("Storage is full")).toBeInTheDocument();
    expect(model.history).toHaveLength(1);
    expect(storedProjects()[0].history).toEqual([]);
  });
});
