import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { model, startAppModel } from "./testing";
import type { NativeBridge } from "../native/bridge";
import { masterKeySteps } from "../native/masterKey";
import { exportKeyText, generateMasterKey } from "../account/syncCrypto";
import { IMPORT_KEY_PROMPT } from "../account/useMasterKeyImport";

// A keyring whose saves answer at once, or, with `held`, only when the test
// releases them (each release answers the oldest save that waits).
function keyring(saveError?: string, held?: Array<() => void>) {
  const saved: string[] = [];
  window.__QUORVELL__ = {
    invoke: async (cmd: string, args?: object) => {
      if (cmd === "save_master_key") {
        if (saveError) throw saveError;
        if (held) await new Promise<void>((release) => held.push(release));
        saved.push((args as { key: string }).key);
        return null;
      }
      if (cmd === "plugin:updater|check") return null;
      throw `Command ${cmd} not found`;
    },
    listen: async () => 1,
    unlisten: async () => {},
  } as NativeBridge;
  return saved;
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  window.__QUORVELL__ = undefined;
});

const user = () => userEvent.setup({ delay: null });

async function importText(text: string, started = false) {
  if (!started) startAppModel();
  act(() => model.importMasterKey());
  const input = screen.getByPlaceholderText(IMPORT_KEY_PROMPT.placeholder);
  expect(screen.getByRole("dialog", { name: "Import Master Key" })).toHaveTextContent(IMPORT_KEY_PROMPT.message);
  expect(input).toHaveValue("");
  await user().type(input, text.replace(/[{[]/g, (c) => c + c) + "{Enter}");
}

// Cancels the import prompt and opens "New Project" with a name typed in.
async function cancelAndStartNewProject() {
  await user().click(screen.getByRole("button", { name: "Cancel" }));
  act(() => model.createProject());
  await user().type(screen.getByPlaceholderText("e.g. API Docs"), "Billing");
}

const newProjectPrompt = () => screen.getByRole("dialog", { name: "New Project" });

describe("importing a key", () => {
  it("stores a usable key as confirmed, trimmed, and says so", async () => {
    const saved = keyring();
    const text = await exportKeyText(await generateMasterKey());
    await importText(`  ${text}  `);
    await screen.findByText("Key Imported");
    expect(screen.getByText("Your Master Key has been updated successfully.")).toBeInTheDocument();
    expect(saved).toEqual([text]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["not JSON", "abc"],
    ["JSON that is no key", "{}"],
    ["an AES-128 key", '{"kty":"oct","k":"AAAAAAAAAAAAAAAAAAAAAA","alg":"A128GCM"}'],
  ])("refuses %s and keeps the stored key", async (_, text) => {
    const saved = keyring();
    await importText(text);
    await screen.findByText("Invalid Format");
    expect(screen.getByText("The provided key is not in a valid format.")).toBeInTheDocument();
    expect(saved).toEqual([]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("says Invalid Format when the key cannot be saved", async () => {
    keyring("Could not save the master key in the system's secret store: locked");
    await importText(await exportKeyText(await generateMasterKey()));
    await screen.findByText("Invalid Format");
  });

  it("stores nothing on Cancel", async () => {
    const saved = keyring();
    startAppModel();
    act(() => model.importMasterKey());
    await user().click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(saved).toEqual([]);
  });

  it("leaves a prompt opened since alone when a save that had begun answers, and says what it stored", async () => {
    const held: Array<() => void> = [];
    const saved = keyring(undefined, held);
    const text = await exportKeyText(await generateMasterKey());
    await importText(text);
    await vi.waitFor(() => expect(held).toHaveLength(1));
    await cancelAndStartNewProject();

    act(() => held[0]!());
    await screen.findByText("Key Imported");
    expect(saved).toEqual([text]);
    expect(newProjectPrompt()).toBeInTheDocument();
    expect(screen.getByPlaceholderText("e.g. API Docs")).toHaveValue("Billing");
  });

  it("stores nothing when cancelled before its turn came", async () => {
    const saved = keyring();
    let endEarlierStep!: () => void;
    void masterKeySteps(() => new Promise<void>((end) => (endEarlierStep = end)));
    const text = await exportKeyText(await generateMasterKey());
    await importText(text);
    await cancelAndStartNewProject();

    await act(async () => endEarlierStep());
    await act(() => masterKeySteps(async () => {}));
    expect(saved).toEqual([]);
    expect(screen.queryByText("Key Imported")).toBeNull();
    expect(screen.queryByText("Invalid Format")).toBeNull();
    expect(screen.getByPlaceholderText("e.g. API Docs")).toHaveValue("Billing");

    // The prompt asked afterwards is not held back by the one withdrawn.
    await user().type(screen.getByPlaceholderText("e.g. API Docs"), "{Enter}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await importText(text, true);
    await screen.findByText("Key Imported");
    expect(saved).toEqual([text]);
  });
});
