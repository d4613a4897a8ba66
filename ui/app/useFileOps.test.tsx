import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { NativeBridge } from "../native/bridge";
import { ToastProvider } from "../shell/ToastProvider";
import { projectListText } from "../store/orderedJson";
import { STORAGE_KEYS } from "../store/storage";
import { folder, project } from "../test/builders";
import { useAppModel, type AppModel } from "./useAppModel";
import { flushStoredState } from "../test/flushStorage";

let model!: AppModel;

function Probe() {
  model = useAppModel();
  return null;
}

// A small shell behind the real bridge wrappers: the dialogs answer the next
// queued path, files live in a map.
function installShell(files: Map<string, string>, paths: string[]) {
  const calls: string[] = [];
  const invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push(cmd);
    switch (cmd) {
      case "plugin:dialog|open":
      case "plugin:dialog|save":
        return paths.shift() ?? null;
      case "plugin:fs|read_text_file":
        return files.get(args.path as string) ?? Promise.reject(`No such file: ${args.path}`);
      case "plugin:fs|write_text_file":
        files.set(args.path as string, args.data as string);
        return null;
      case "plugin:opener|reveal_item_in_dir":
        return null;
      default:
        return Promise.reject(`Command ${cmd} not found`);
    }
  };
  window.__QUORVELL__ = { invoke } as Partial<NativeBridge> as NativeBridge;
  return calls;
}

function start(projects: unknown[]) {
  localStorage.setItem(STORAGE_KEYS.projects, projectListText(projects));
  render(
    <ToastProvider>
      <Probe />
    </ToastProvider>,
  );
}

const storedProjects = () => {
  flushStoredState();
  return JSON.parse(localStorage.getItem(STORAGE_KEYS.projects) ?? "null");
};

beforeEach(() => localStorage.clear());
afterEach(() => {
  window.__QUORVELL__ = undefined;
});

describe("the file operations of the app model", () => {
  it("export the workspace and import it again as copies that the store can tell apart", async () => {
    const files = new Map<string, string>();
    const calls = installShell(files, ["/home/me/ws.json", "/home/me/ws.json"]);
    start([project("p1", { name: "Shop" })]);

    await act(() => model.exportWorkspace());
    expect(files.get("/home/me/ws.json")).toBe(projectListText(model.projects, 2));
    await userEvent.click(screen.getByRole("button", { name: "View Location" }));
    expect(calls).toContain("plugin:opener|reveal_item_in_dir");

    await act(() => model.importWorkspace());
    const [original, copy] = model.projects;
    expect(copy).toEqual({ ...original, id: expect.stringMatching(/^[0-9a-z]{9}$/) });
    expect(model.activeProjectId).toBe("p1");
    flushStoredState();
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(projectListText(model.projects));
    expect(screen.getByText("Successfully imported 1 projects.")).toBeInTheDocument();
  });

  it("import collections from a file that starts with a byte-order mark", async () => {
    const imported = [folder("0.3", { name: "Imported" })];
    const files = new Map([["/tmp/c.json", "\uFEFF" + JSON.stringify(imported, null, 2)]]);
    installShell(files, ["/tmp/c.json"]);
    start([project("p1", { collections: [folder("old")] })]);

    await act(() => model.importCollections());
    expect(model.collections).toEqual(imported);
    expect(storedProjects()[0].collections).toEqual(imported);
    expect(screen.getByText("Your collections have been updated.")).toBeInTheDocument();
  });
});
