import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import App from "./App";
import { ToastProvider } from "./shell/ToastProvider";
import { projectListText } from "./store/orderedJson";
import { STORAGE_KEYS } from "./store/storage";
import { entry, project } from "./test/builders";
// Gives jsdom's text ranges the box methods the code editor calls.
import "./workbench/code/testing";
import { flushStoredState } from "./test/flushStorage";
import { loadDeferredViews } from "./app/deferredViews";

// The page loads the workspace and the settings screen once its first screen
// is painted; here they are there from the start.
beforeAll(loadDeferredViews);

// The shell behind the real bridge wrappers: records every call and answers
// the request command with `answer`.
function installBridge(answer: (req: unknown) => unknown = () => ({})) {
  const calls: [string, Record<string, unknown>][] = [];
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    // The update check at start finds nothing; the tests look at the other calls.
    if (cmd === "plugin:updater|check") return null;
    calls.push([cmd, args]);
    if (cmd === "handle_api_request") return answer(args.req);
    if (cmd === "plugin:opener|open_url") return null;
    throw `Command ${cmd} not found`;
  });
  window.__QUORVELL__ = { invoke, listen: async () => 1, unlisten: async () => {} };
  return calls;
}

function start(stored: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  const utils = render(
    <ToastProvider>
      <App />
    </ToastProvider>,
  );
  return { ...utils, user: userEvent.setup({ delay: null }) };
}

// The activity bar's entries, top to bottom.
const ENTRIES = [
  "home",
  "projects",
  "workspace",
  "history",
  "environments",
  "collections",
  "user",
  "themes",
  "settings",
] as const;
type Entry = (typeof ENTRIES)[number];
const activityBar = () => screen.queryByRole("navigation");
const entryButton = (name: Entry) => within(activityBar()!).getAllByRole("button")[ENTRIES.indexOf(name)];

const leaveHome = async (user: ReturnType<typeof userEvent.setup>) => {
  await user.click(screen.getAllByTestId("home-project")[0]);
};

const shown = () => ({
  home: screen.queryByRole("button", { name: /Create Project/ }) !== null,
  activityBar: activityBar() !== null,
  sidePanel: screen.queryByTestId("side-panel") !== null,
  resizeHandle: screen.queryByRole("separator", { name: "Resize side panel" }) !== null,
  requestBar: screen.queryByTestId("send-button") !== null,
  response: screen.queryByRole("region", { name: "Response" }) !== null,
  statusBar: screen.queryByTestId("readiness-dot") !== null,
  account: screen.queryByTestId("account-page") !== null,
  settings: screen.queryByRole("region", { name: "Settings" }) !== null,
});

const nothing = {
  home: false,
  activityBar: false,
  sidePanel: false,
  resizeHandle: false,
  requestBar: false,
  response: false,
  statusBar: false,
  account: false,
  settings: false,
};
const workspace = { ...nothing, activityBar: true, requestBar: true, response: true, statusBar: true };

beforeEach(() => {
  localStorage.clear();
  installBridge();
});
afterEach(() => {
  window.__QUORVELL__ = undefined;
});

describe("what the window shows", () => {
  it("starts with the home screen alone", () => {
    start();
    expect(screen.getByTestId("drag-strip")).toBeInTheDocument();
    expect(shown()).toEqual({ ...nothing, home: true });
  });

  it.each<[string, Entry[], Partial<typeof workspace>]>([
    ["the request workspace alone after leaving home", [], {}],
    ["a side-panel page beside the workspace, with its handle", ["history"], { sidePanel: true, resizeHandle: true }],
    ["the same page chosen twice still open", ["history", "history"], { sidePanel: true, resizeHandle: true }],
    [
      "the account page in place of the workspace and panel",
      ["history", "user"],
      { requestBar: false, response: false, statusBar: false, account: true },
    ],
    ["the workspace again after the account page", ["user", "workspace"], {}],
    ["the settings screen over the workspace, the panel closed", ["collections", "settings"], { settings: true }],
    ["home again from the activity bar", ["projects", "home"], { ...nothing, home: true }],
  ])("%s", async (_label, entries, difference) => {
    const { user } = start();
    await leaveHome(user);
    for (const name of entries) await user.click(entryButton(name));
    expect(shown()).toEqual({ ...workspace, ...difference });
  });

  it("closing the settings screen shows the workspace without a side panel", async () => {
    const { user } = start();
    await user.click(screen.getByRole("button", { name: /Settings/ }));
    expect(shown()).toEqual({ ...workspace, settings: true });
    await user.click(screen.getByRole("button", { name: "Close settings" }));
    expect(shown()).toEqual(workspace);
  });

  it("the side panel's close button closes the page", async () => {
    const { user } = start();
    await leaveHome(user);
    await user.click(entryButton("themes"));
    await user.click(within(screen.getByTestId("side-panel")).getByRole("button", { name: /close/i }));
    expect(shown()).toEqual(workspace);
  });

  it("builds the response pane anew when the workspace comes back", async () => {
    const { user } = start();
    await leaveHome(user);
    const pane = screen.getByRole("region", { name: "Response" });
    await user.click(entryButton("history"));
    expect(screen.getByRole("region", { name: "Response" })).toBe(pane);
    await user.click(entryButton("user"));
    await user.click(entryButton("workspace"));
    expect(screen.getByRole("region", { name: "Response" })).not.toBe(pane);
  });

  it("stacks a confirmation under the settings screen and a prompt above it", async () => {
    const { user } = start({ [STORAGE_KEYS.projects]: projectListText([project("p1"), project("p2")]) });
    await leaveHome(user);
    await user.click(entryButton("projects"));
    await user.click(within(screen.getAllByTestId("project-card")[1]).getByRole("button", { name: /delete/i }));
    await user.click(screen.getByTitle("New Project"));
    await user.click(entryButton("settings"));
    const confirm = screen.getByRole("dialog", { name: "Delete Project" });
    const settings = screen.getByRole("region", { name: "Settings" });
    const prompt = screen.getByRole("dialog", { name: "New Project" });
    // At an equal level the later one lies above.
    expect(confirm.compareDocumentPosition(settings) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(settings.compareDocumentPosition(prompt) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });
});

describe("the views' operations", () => {
  it("a history entry picked in the side panel is edited where it came from", async () => {
    const stored = [project("p1", { history: [entry("h1", { url: "http://old.test" })] })];
    const { user } = start({ [STORAGE_KEYS.projects]: projectListText(stored) });
    await leaveHome(user);
    await user.click(entryButton("history"));
    await user.click(screen.getByTestId("history-entry"));
    const url = screen.getByPlaceholderText("URL...");
    expect(url).toHaveValue("http://old.test");
    await user.type(url, "/x");
    flushStoredState();
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEYS.projects)!);
    expect(saved[0].history[0].url).toBe("http://old.test/x");
  });

  it("the home screen's documentation entry opens the site's docs with the system", async () => {
    const calls = installBridge();
    const { user } = start();
    await user.click(screen.getByRole("button", { name: /Documentation/ }));
    expect(calls).toEqual([["plugin:opener|open_url", { url: "https://quorvell.app/docs" }]]);
    expect(shown().home).toBe(true);
  });

  it("sends a typed URL and shows the answer and a new history entry", async () => {
    const calls = installBridge(() => ({
      status: 201,
      body: '{"id":7}',
      headers: { "content-type": "application/json" },
      time: "12ms",
      size: "0.01 KB",
    }));
    const { user } = start();
    await leaveHome(user);
    await user.type(screen.getByPlaceholderText("URL..."), "http://127.0.0.1:8080/items");
    await user.click(screen.getByTestId("send-button"));

    const pane = screen.getByRole("region", { name: "Response" });
    expect(await within(pane).findByTestId("status-chip")).toHaveTextContent("201");
    expect(within(pane).getByTestId("response-time")).toHaveTextContent("12ms");
    expect(calls).toContainEqual([
      "handle_api_request",
      { req: expect.objectContaining({ method: "GET", url: "http://127.0.0.1:8080/items" }) },
    ]);

    await user.click(entryButton("history"));
    const entries = screen.getAllByTestId("history-entry");
    expect(entries).toHaveLength(1);
    expect(entries[0]).toHaveTextContent("http://127.0.0.1:8080/items");
    flushStoredState();
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEYS.projects)!);
    expect(saved[0].history[0].response).toMatchObject({ status: 201, body: '{\n  "id": 7\n}' });
  });
});

describe("the global handlers", () => {
  it("are installed with the page and removed with it", () => {
    const calls = installBridge();
    const { unmount } = start();
    document.body.insertAdjacentHTML("beforeend", '<a id="out" href="https://example.test/a" target="_blank">out</a>');
    const link = document.getElementById("out")!;
    expect(fireEvent.click(link)).toBe(false);
    expect(fireEvent.keyDown(document.body, { key: "Backspace" })).toBe(false);
    expect(calls).toEqual([["plugin:opener|open_url", { url: "https://example.test/a" }]]);

    unmount();
    expect(fireEvent.keyDown(document.body, { key: "Backspace" })).toBe(true);
    link.remove();
  });
});
