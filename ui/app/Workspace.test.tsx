import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import App from "../App";
import { ToastProvider } from "../shell/ToastProvider";
import { projectListText } from "../store/orderedJson";
import { STORAGE_KEYS } from "../store/storage";
import { entry, folder, project, request } from "../test/builders";
// Gives jsdom's text ranges the box methods the code editor calls.
import "../workbench/code/testing";
import { loadDeferredViews } from "./deferredViews";

// The page loads the workspace and the settings screen once its first screen
// is painted; here they are there from the start.
beforeAll(loadDeferredViews);

// How often each view was drawn. Each counted piece sits inside the view it
// stands for, so a view that is skipped draws none of it.
const draws = vi.hoisted(() => ({ rows: 0, codeEditors: 0, activityBar: 0, pickers: 0 }));

vi.mock("../shell/MethodChip", async (original) => {
  const real = await original<typeof import("../shell/MethodChip")>();
  return {
    ...real,
    MethodChip: (props: Parameters<typeof real.MethodChip>[0]) => {
      draws.rows++;
      return real.MethodChip(props);
    },
  };
});
vi.mock("../workbench/code/CodeEditor", async (original) => {
  const real = await original<typeof import("../workbench/code/CodeEditor")>();
  return {
    ...real,
    CodeEditor: (props: Parameters<typeof real.CodeEditor>[0]) => {
      draws.codeEditors++;
      return real.CodeEditor(props);
    },
  };
});
vi.mock("../workbench/nav/AccountEntry", async (original) => {
  const real = await original<typeof import("../workbench/nav/AccountEntry")>();
  return {
    ...real,
    AccountEntry: (props: Parameters<typeof real.AccountEntry>[0]) => {
      draws.activityBar++;
      return real.AccountEntry(props);
    },
  };
});
vi.mock("../workbench/nav/PickerButton", async (original) => {
  const real = await original<typeof import("../workbench/nav/PickerButton")>();
  return {
    ...real,
    PickerButton: (props: Parameters<typeof real.PickerButton>[0]) => {
      draws.pickers++;
      return real.PickerButton(props);
    },
  };
});

const saved = (folderId: string) =>
  Array.from({ length: 20 }, (_, i) =>
    request({ id: `${folderId}-${i}`, name: `${folderId} ${i}`, url: `https://api.test/${folderId}/${i}` }),
  );
const seeded = project("p1", {
  collections: [
    folder("a", { isOpen: true, requests: saved("a") }),
    folder("b", { isOpen: true, requests: saved("b") }),
  ],
  history: Array.from({ length: 20 }, (_, i) => entry(`h${i}`, { url: `https://api.test/h/${i}` })),
});

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(STORAGE_KEYS.projects, projectListText([seeded]));
  window.__QUORVELL__ = {
    invoke: async (cmd: string) => {
      if (cmd === "handle_api_request")
        return {
          status: 200,
          body: '{"ok":true}',
          headers: { "content-type": "application/json" },
          time: "3ms",
          size: "0.01 KB",
        };
      throw `Command ${cmd} not found`;
    },
    listen: async () => 1,
    unlisten: async () => {},
  };
});
afterEach(() => {
  window.__QUORVELL__ = undefined;
});

const TYPED = "/more";

// The side panel's page to open and the row in it to pick (none: the new
// request of the workspace), and the most rows drawn for each key typed.
describe.each<[string, null | "history" | "collections", string | null, number]>([
  ["a new request beside the collection tree", "collections", null, 0],
  ["a saved request beside the collection tree", "collections", "request-row", 1],
  ["a request picked from the history beside it", "history", "history-entry", 1],
])("typing in the URL box while editing %s", (_label, page, rowId, rowsPerKey) => {
  it("draws again only the request's own views and the edited row", async () => {
    const user = userEvent.setup({ delay: null });
    render(
      <ToastProvider>
        <App />
      </ToastProvider>,
    );
    await user.click(screen.getAllByTestId("home-project")[0]);
    // An answer on screen, so the response pane holds a code editor.
    await user.type(screen.getByPlaceholderText("URL..."), "http://127.0.0.1:8080/items");
    await user.click(screen.getByTestId("send-button"));
    await within(screen.getByRole("region", { name: "Response" })).findByTestId("status-chip");
    const bar = screen.getByRole("navigation");
    await user.click(within(bar).getAllByRole("button")[page === "history" ? 3 : 5]);
    if (rowId !== null) await user.click(screen.getAllByTestId(rowId)[page === "history" ? 1 : 0]);

    const url = screen.getByPlaceholderText<HTMLInputElement>("URL...");
    const before = url.value;
    const pickersBefore = draws.pickers;
    Object.assign(draws, { rows: 0, codeEditors: 0, activityBar: 0 });
    await user.type(url, TYPED);

    expect(draws.rows).toBeLessThanOrEqual(rowsPerKey * TYPED.length);
    expect({ codeEditors: draws.codeEditors, activityBar: draws.activityBar }).toEqual({
      codeEditors: 0,
      activityBar: 0,
    });
    // Only the project picker, whose list holds the edited request, may follow the keys.
    expect(draws.pickers - pickersBefore).toBeLessThanOrEqual(rowsPerKey * TYPED.length);
    // The edited row still shows every key.
    if (rowId !== null)
      expect(screen.getAllByTestId(rowId)[page === "history" ? 1 : 0]).toHaveTextContent(before + TYPED);
    // Typing key by key through the whole program is slow on a busy machine;
    // the limit only guards against a hang.
  }, 30_000);
});
