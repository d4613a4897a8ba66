import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import type { NativeBridge } from "../../native/bridge";
import { ToastProvider } from "../ToastProvider";
import { useToast } from "../useToast";
import { AboutCard } from "./AboutCard";

// The about card inside a screen that can be closed, as the settings screen
// is, under the page's one notice area.
function Screen() {
  const { toast, update } = useToast();
  const [open, setOpen] = useState(true);
  return open ? (
    <>
      <AboutCard toast={toast} updateToast={update} />
      <button onClick={() => setOpen(false)}>Close settings</button>
    </>
  ) : null;
}

function fakeShell() {
  const calls: string[] = [];
  let check: () => Promise<unknown> = async () => ({
    rid: 1,
    version: "0.2.0",
    currentVersion: "0.1.0",
    body: null,
    date: null,
    rawJson: {},
  });
  const shell: Partial<NativeBridge> = {
    invoke: async (cmd) => {
      calls.push(cmd);
      if (cmd === "plugin:updater|check") return check();
      return null;
    },
  };
  window.__QUORVELL__ = shell as NativeBridge;
  return { calls, failChecks: () => (check = () => Promise.reject("unreachable")) };
}

afterEach(() => {
  delete window.__QUORVELL__;
  vi.restoreAllMocks();
});

it("an offer made from the settings screen still installs after the screen closed", async () => {
  const { calls } = fakeShell();
  const user = userEvent.setup({ delay: null });
  render(
    <ToastProvider>
      <Screen />
    </ToastProvider>,
  );
  await user.click(screen.getByRole("button", { name: "Check for Updates" }));
  await screen.findByText("Update found: 0.2.0");
  await user.click(screen.getByRole("button", { name: "Close settings" }));
  expect(screen.queryByRole("button", { name: "Check for Updates" })).toBeNull();

  await user.click(screen.getByRole("button", { name: "Install & Restart" }));
  expect(screen.queryByRole("button", { name: "Install & Restart" })).toBeNull();
  await act(async () => {});
  expect(calls).toEqual(["plugin:updater|check", "plugin:updater|download_and_install", "plugin:process|restart"]);
  expect(screen.getByText("Downloading...")).toBeInTheDocument();
});

it("each press checks anew while an earlier check still runs", async () => {
  const { calls, failChecks } = fakeShell();
  vi.spyOn(console, "error").mockImplementation(() => {});
  failChecks();
  const user = userEvent.setup({ delay: null });
  render(
    <ToastProvider>
      <Screen />
    </ToastProvider>,
  );
  const button = screen.getByRole("button", { name: "Check for Updates" });
  await user.click(button);
  expect(button).toBeEnabled();
  await user.click(button);
  expect(await screen.findAllByText("Check Failed")).toHaveLength(2);
  expect(calls).toEqual(["plugin:updater|check", "plugin:updater|check"]);
});
