import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { model, startAppModel } from "./testing";
import type { NativeBridge } from "../native/bridge";
import { exportKeyText, generateMasterKey } from "../account/syncCrypto";
import { IMPORT_KEY_PROMPT } from "../account/useMasterKeyImport";

function keyring(saveError?: string) {
  const saved: string[] = [];
  window.__QUORVELL__ = {
    invoke: async (cmd: string, args?: object) => {
      if (cmd === "save_master_key") {
        if (saveError) throw saveError;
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

async function importText(text: string) {
  startAppModel();
  act(() => model.importMasterKey());
  const input = screen.getByPlaceholderText(IMPORT_KEY_PROMPT.placeholder);
  expect(screen.getByRole("dialog", { name: "Import Master Key" })).toHaveTextContent(IMPORT_KEY_PROMPT.message);
  expect(input).toHaveValue("");
  await userEvent.setup({ delay: null }).type(input, text.replace(/[{[]/g, (c) => c + c) + "{Enter}");
}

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
    await userEvent.setup({ delay: null }).click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(saved).toEqual([]);
  });
});
