import { act, render } from "@testing-library/react";
import { useState } from "react";
import type { NativeBridge } from "../native/bridge";
import { DEEP_LINK_EVENT, SIGN_IN_LINK_EVENT } from "../native/account";
import type { ConfirmDialogState } from "../shell/ConfirmDialog";
import type { User } from "../store/records";
import { STORAGE_KEYS } from "../store/storage";
import type { ToastOptions } from "../store/toastOptions";
import { SIGN_IN_WINDOW_MS } from "./signInStart";
import { signInQuestion, useAccount } from "./useAccount";
import { signInUrl } from "./urls";

// A bridge whose look-ups wait until the test answers them.
interface Lookup {
  email: string;
  answer: (value: unknown) => void;
  refuse: (message: string) => void;
}

function fakeBridge() {
  const lookups: Lookup[] = [];
  const opened: string[] = [];
  const handlers = new Map<string, (payload: unknown) => void>();
  const bridge: NativeBridge = {
    invoke: vi.fn((cmd: string, args?: object) => {
      if (cmd === "plugin:opener|open_url") {
        opened.push((args as { url: string }).url);
        return Promise.resolve(null);
      }
      if (cmd !== "verify_user") return Promise.reject(`Command ${cmd} not found`);
      return new Promise((answer, refuse) =>
        lookups.push({ email: (args as { email: string }).email, answer, refuse }),
      );
    }),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      handlers.set(event, handler);
      return handlers.size;
    }),
    unlisten: vi.fn(async (event: string) => {
      handlers.delete(event);
    }),
  };
  window.__QUORVELL__ = bridge;
  return { bridge, lookups, opened, handlers };
}

let now = 1_000_000;
let user: User | null = null;
const CLOSED: ConfirmDialogState = { isOpen: false, title: "", message: "", onConfirm: () => {} };
let confirm: ConfirmDialogState = CLOSED;
let setConfirm!: (state: ConfirmDialogState) => void;
let notices: ToastOptions[] = [];
let account!: ReturnType<typeof useAccount>;

// The confirmation is one record of the page's state, as the root view keeps it.
function Probe() {
  const [dialog, setDialog] = useState<ConfirmDialogState>(CLOSED);
  confirm = dialog;
  setConfirm = setDialog;
  account = useAccount({
    setUser: (next) => (user = next),
    confirmDialog: dialog,
    setConfirmDialog: setDialog,
    closeConfirmDialog: () => setDialog((state) => ({ ...state, isOpen: false })),
    toast: (options) => notices.push(options),
    now: () => now,
  });
  return null;
}

async function start() {
  const fake = fakeBridge();
  const view = render(<Probe />);
  await act(async () => {});
  return { ...fake, view };
}

const stored = () => localStorage.getItem(STORAGE_KEYS.user);
const settle = () => act(async () => {});

beforeEach(() => {
  localStorage.clear();
  user = null;
  notices = [];
  now = 1_000_000;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  window.__QUORVELL__ = undefined;
  vi.restoreAllMocks();
});

describe("verifyUser", () => {
  it.each([
    ["an answered address signs it in", { email: "Ada@B.C" }, { email: "Ada@B.C" }],
    ["an empty answer changes nothing", { email: "" }, null],
    ["an answer without a text changes nothing", { email: 5 }, null],
  ])("%s", async (_name, answer, expected) => {
    const { lookups } = await start();
    void account.verifyUser("  ada@b.c \n");
    await settle();
    expect(lookups.map((l) => l.email)).toEqual(["ada@b.c"]);
    await act(async () => lookups[0].answer(answer));
    expect(user).toEqual(expected);
    expect(stored()).toBe(expected ? JSON.stringify(expected) : null);
  });

  it("keeps the signed-in user when the look-up fails, and says so only on the console", async () => {
    localStorage.setItem(STORAGE_KEYS.user, '{"email":"old@b.c","plan":"x"}');
    const { lookups } = await start();
    expect(lookups.map((l) => l.email)).toEqual(["old@b.c"]);
    await act(async () => lookups[0].refuse("Verification failed at server"));
    expect(user).toBeNull();
    expect(stored()).toBe('{"email":"old@b.c","plan":"x"}');
    expect(console.error).toHaveBeenCalledWith("Verify Error", "Verification failed at server");
  });

  it("lets the answer that arrives last win", async () => {
    const { lookups } = await start();
    void account.verifyUser("first@b.c");
    void account.verifyUser("second@b.c");
    await settle();
    await act(async () => lookups[1].answer({ email: "second@b.c" }));
    await act(async () => lookups[0].answer({ email: "first@b.c" }));
    expect(user).toEqual({ email: "first@b.c" });
    expect(stored()).toBe('{"email":"first@b.c"}');
  });

  it("does not look up a restored record without an address", async () => {
    localStorage.setItem(STORAGE_KEYS.user, '{"name":"x"}');
    const { lookups } = await start();
    expect(lookups).toEqual([]);
  });
});

describe("login and logout", () => {
  it("login opens the sign-in page and keeps the time of the press", async () => {
    const { opened } = await start();
    await act(async () => account.login());
    expect(opened).toEqual([signInUrl]);
    expect(localStorage.getItem(STORAGE_KEYS.signInStarted)).toBe(String(now));
    expect(user).toBeNull();
  });

  it("logout forgets the user and nothing else", async () => {
    localStorage.setItem(STORAGE_KEYS.user, '{"email":"a@b.c"}');
    localStorage.setItem(STORAGE_KEYS.lastBroadcastId, "n1");
    await start();
    user = { email: "a@b.c" };
    act(() => account.logout());
    expect(user).toBeNull();
    expect(stored()).toBeNull();
    expect(localStorage.getItem(STORAGE_KEYS.lastBroadcastId)).toBe("n1");
  });
});

describe("sign-in links", () => {
  const link = "quorvell://auth?email=a%40b.c";

  it("listens to both link events and stops when the page goes", async () => {
    const { handlers, view } = await start();
    expect([...handlers.keys()].sort()).toEqual([DEEP_LINK_EVENT, SIGN_IN_LINK_EVENT].sort());
    view.unmount();
    await settle();
    expect(handlers.size).toBe(0);
  });

  it.each([
    ["right after a sign-in press", 0, true],
    ["ten minutes after it", SIGN_IN_WINDOW_MS, true],
    ["more than ten minutes after it", SIGN_IN_WINDOW_MS + 1, false],
    ["before it (a clock set back)", -1, false],
  ])("a link %s is taken silently: %s", async (_name, after, silent) => {
    const { handlers, lookups } = await start();
    await act(async () => account.login());
    now += after;
    await act(async () => handlers.get(SIGN_IN_LINK_EVENT)!(link));
    expect(lookups.map((l) => l.email)).toEqual(silent ? ["a@b.c"] : []);
    expect(confirm.isOpen).toBe(!silent);
  });

  it("asks before a link that no sign-in press here started, and signs in only on confirmation", async () => {
    const { handlers, lookups } = await start();
    await act(async () =>
      handlers.get(DEEP_LINK_EVENT)!(["https://x/", "quorvell://auth?email=%3Cb%3Eme%3C/b%3E@b.c"]),
    );
    expect(confirm).toMatchObject({ isOpen: true, message: signInQuestion("<b>me</b>@b.c") });
    expect(lookups).toEqual([]);
    await act(async () => confirm.onConfirm());
    expect(confirm.isOpen).toBe(false);
    expect(lookups.map((l) => l.email)).toEqual(["<b>me</b>@b.c"]);
  });

  it("a sign-in press lets one link through; the next one asks", async () => {
    const { handlers, lookups } = await start();
    await act(async () => account.login());
    await act(async () => handlers.get(SIGN_IN_LINK_EVENT)!(link));
    await act(async () => handlers.get(SIGN_IN_LINK_EVENT)!(link));
    expect(lookups).toHaveLength(1);
    expect(confirm.isOpen).toBe(true);
  });

  const linkFor = (email: string) => `quorvell://auth?email=${encodeURIComponent(email)}`;
  const question = () => (confirm.isOpen ? confirm.message : null);
  const cancel = () => act(async () => setConfirm({ ...confirm, isOpen: false }));

  it("after one press, links that come together ask one at a time, each in turn", async () => {
    const { handlers, lookups } = await start();
    await act(async () => account.login());
    await act(async () => {
      for (const email of ["a@b.c", "b@b.c", "c@b.c", "d@b.c"]) handlers.get(SIGN_IN_LINK_EVENT)!(linkFor(email));
    });
    expect(lookups.map((l) => l.email)).toEqual(["a@b.c"]);
    expect(question()).toBe(signInQuestion("b@b.c"));
    await cancel();
    expect(question()).toBe(signInQuestion("c@b.c"));
    await act(async () => confirm.onConfirm());
    expect(lookups.map((l) => l.email)).toEqual(["a@b.c", "c@b.c"]);
    expect(question()).toBe(signInQuestion("d@b.c"));
    await cancel();
    expect(question()).toBeNull();
    expect(lookups).toHaveLength(2);
  });

  it("a question waits while another dialog is open, and is asked again when one takes its place", async () => {
    const { handlers } = await start();
    const other: ConfirmDialogState = { isOpen: true, title: "Delete", message: "Delete it?", onConfirm: () => {} };
    await act(async () => setConfirm(other));
    await act(async () => handlers.get(SIGN_IN_LINK_EVENT)!(linkFor("a@b.c")));
    expect(question()).toBe("Delete it?");
    await cancel();
    expect(question()).toBe(signInQuestion("a@b.c"));

    await act(async () => setConfirm({ ...other }));
    expect(question()).toBe("Delete it?");
    await cancel();
    expect(question()).toBe(signInQuestion("a@b.c"));
  });

  it.each([
    ["a line break", "mallory@evil.com\n\nSign in as you@yourcompany.com", "hidden"],
    ["a right-to-left override", "\u202emoc.elgoog@nimda", "hidden"],
    ["100,000 characters", `${"a".repeat(100_000)}@b.c`, "longer"],
  ])("refuses an address with %s, says why, and keeps the press for the next link", async (_name, email, why) => {
    const { handlers, lookups } = await start();
    await act(async () => account.login());
    await act(async () => handlers.get(SIGN_IN_LINK_EVENT)!(linkFor(email)));
    expect(notices).toEqual([
      { type: "error", title: "Sign-In Link Refused", description: expect.stringContaining(why) },
    ]);
    expect(question()).toBeNull();
    expect(lookups).toEqual([]);
    await act(async () => handlers.get(SIGN_IN_LINK_EVENT)!(link));
    expect(lookups.map((l) => l.email)).toEqual(["a@b.c"]);
  });

  it.each([
    ["another scheme", "https://auth?email=a@b.c"],
    ["a blank email", "quorvell://auth?email=+"],
    ["no text", 42],
  ])("ignores %s without asking", async (_name, payload) => {
    const { handlers, lookups } = await start();
    await act(async () => account.login());
    await act(async () => handlers.get(SIGN_IN_LINK_EVENT)!(payload));
    expect(lookups).toEqual([]);
    expect(confirm.isOpen).toBe(false);
  });
});
