import type { NativeBridge } from "./bridge";
import { pickFileToOpen, pickFileToSave } from "./dialog";
import { appDataFolder, loadTextFile, revealFile, saveTextFile } from "./fs";

const FILTERS = [{ name: "JSON", extensions: ["json"] }];

function answering(answer: unknown) {
  const invoke = vi.fn((_cmd: string, _args?: object) => Promise.resolve(answer));
  window.__QUORVELL__ = { invoke } as Partial<NativeBridge> as NativeBridge;
  return invoke;
}

afterEach(() => {
  window.__QUORVELL__ = undefined;
});

describe("the dialog and file wrappers", () => {
  it.each([
    [
      "pickFileToOpen",
      () => pickFileToOpen(FILTERS),
      "plugin:dialog|open",
      { options: { multiple: false, directory: false, filters: FILTERS } },
    ],
    [
      "pickFileToSave",
      () => pickFileToSave("quorvell-collections.json", FILTERS),
      "plugin:dialog|save",
      { options: { defaultPath: "quorvell-collections.json", filters: FILTERS } },
    ],
    ["loadTextFile", () => loadTextFile("/tmp/a b.json"), "plugin:fs|read_text_file", { path: "/tmp/a b.json" }],
    [
      "saveTextFile",
      () => saveTextFile("/tmp/a.json", "[]"),
      "plugin:fs|write_text_file",
      { path: "/tmp/a.json", data: "[]" },
    ],
    ["revealFile", () => revealFile("/tmp/a.json"), "plugin:opener|reveal_item_in_dir", { paths: ["/tmp/a.json"] }],
    ["appDataFolder", () => appDataFolder().catch(() => ""), "plugin:path|resolve_directory", { directory: 14 }],
  ])("%s calls its shell command with its arguments", async (_name, call, command, args) => {
    const invoke = answering("");
    await call();
    expect(invoke.mock.calls).toEqual([[command, args]]);
  });

  it.each([
    ["a path", "/home/me/w.json", "/home/me/w.json"],
    ["null for a cancelled dialog", null, null],
  ])("the dialogs answer %s", async (_label, answer, path) => {
    answering(answer);
    await expect(pickFileToOpen(FILTERS)).resolves.toBe(path);
    await expect(pickFileToSave("x.json", FILTERS)).resolves.toBe(path);
  });

  it("a dialog answer that is not one path is refused", async () => {
    answering(["/a.json", "/b.json"]);
    await expect(pickFileToOpen(FILTERS)).rejects.toBe("The file dialog gave an answer that is not a path");
  });

  it.each([
    ["a leading byte-order mark is dropped", "\uFEFF[1]", "[1]"],
    ["only one mark is dropped", "\uFEFF\uFEFFx", "\uFEFFx"],
    ["a mark further in stays", "[1]\uFEFF", "[1]\uFEFF"],
    ["text without a mark is unchanged", "é[]", "é[]"],
  ])("loadTextFile: %s", async (_label, stored, text) => {
    answering(stored);
    await expect(loadTextFile("/a.json")).resolves.toBe(text);
  });

  it.each([
    ["a list", ["/a"]],
    ["an empty text", ""],
    ["nothing", null],
  ])("appDataFolder refuses %s for a folder", async (_label, answer) => {
    answering(answer);
    await expect(appDataFolder()).rejects.toBe("The path service gave an answer that is not a folder");
  });

  it("loadTextFile refuses an answer that is not text", async () => {
    answering({ data: [1, 2] });
    await expect(loadTextFile("/a.json")).rejects.toBe("The file service gave an answer that is not text");
  });
});
