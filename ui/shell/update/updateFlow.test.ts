import type { DownloadEvent, Update } from "../../native/updater";
import type { ToastOptions } from "../../store/toastOptions";
import {
  autoUpdateCheck,
  automaticOffer,
  FAILURE_DURATION_MS,
  manualUpdateCheck,
  type UpdateBindings,
  type UpdateServices,
} from "./updateFlow";

// The notices as the provider keeps them: each change is applied to the
// notice's current fields, and a field named without a value is cleared.
function fakeNotices() {
  const shown = new Map<string, ToastOptions>();
  const changes: Array<[string, Partial<ToastOptions>]> = [];
  let next = 0;
  return {
    shown,
    changes,
    toast: vi.fn((options: ToastOptions) => {
      const id = `n${++next}`;
      shown.set(id, { ...options });
      return id;
    }),
    updateToast: vi.fn((id: string, patch: Partial<ToastOptions>) => {
      changes.push([id, patch]);
      const notice = { ...shown.get(id) } as Record<string, unknown>;
      for (const [field, value] of Object.entries(patch)) {
        if (value === undefined) delete notice[field];
        else notice[field] = value;
      }
      shown.set(id, notice as ToastOptions);
    }),
  };
}

type Notices = ReturnType<typeof fakeNotices>;
const texts = ({ type, title, description, duration, action }: ToastOptions) => ({
  type,
  title,
  description,
  duration,
  action: action?.label,
});
const only = (notices: Notices) => {
  expect(notices.shown.size).toBe(1);
  return [...notices.shown.values()][0]!;
};

interface FakeUpdate {
  version?: string;
  body?: string | null;
  events?: DownloadEvent[];
  install?: () => Promise<void>;
}

function fakeUpdate({ version = "0.2.0", body = null, events = [], install = async () => {} }: FakeUpdate = {}) {
  const downloadAndInstall = vi.fn(async (onEvent?: (event: DownloadEvent) => void) => {
    for (const event of events) onEvent?.(event);
    await install();
  });
  const update: Update = {
    available: true,
    version,
    body,
    date: null,
    currentVersion: "0.1.0",
    rawJson: {},
    downloadAndInstall,
    close: vi.fn(async () => {}),
  };
  return update as Update & { downloadAndInstall: typeof downloadAndInstall; close: ReturnType<typeof vi.fn> };
}

function fakeServices(check: () => Promise<Update | null>, relaunch: () => Promise<void> = async () => {}) {
  const bindings: UpdateBindings = { check: vi.fn(check), relaunch: vi.fn(relaunch) };
  const services: UpdateServices = {
    loadBindings: vi.fn(async () => bindings),
    openDownloadPage: vi.fn(async () => {}),
  };
  return { bindings, services };
}

const press = (notice: ToastOptions) => notice.action!.onClick();
const settle = () => new Promise((r) => setTimeout(r, 0));

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => consoleError.mockRestore());

describe("the automatic offer's description", () => {
  const long = "x".repeat(49) + "😀" + "tail";
  it.each([
    [
      "notes longer than 50 code units are cut",
      "a".repeat(60),
      `A new version is available. Features: ${"a".repeat(50)}...`,
    ],
    ["a pair cut in half keeps its first unit", long, `A new version is available. Features: ${long.slice(0, 50)}...`],
    ["short notes are shown whole", "Faster start", "A new version is available. Features: Faster start..."],
    ["no notes", null, "A new version is available. Features: Bug fixes and improvements..."],
    ["empty notes", "", "A new version is available. Features: Bug fixes and improvements..."],
  ])("%s", (_case, body, description) => {
    expect(automaticOffer({ version: "1.2.3", body })).toEqual({
      type: "info",
      duration: 0,
      title: "Update Available: 1.2.3",
      description,
    });
  });
});

type Check = () => Promise<Update | null>;
const found: Check = async () => fakeUpdate();
const noUpdate: Check = async () => null;
const failing =
  (reason: string): Check =>
  () =>
    Promise.reject(reason);

describe("the checks", () => {
  it.each([
    [
      "automatic, an update",
      autoUpdateCheck,
      (async () => fakeUpdate({ body: "Notes" })) as Check,
      [
        {
          type: "info",
          title: "Update Available: 0.2.0",
          description: "A new version is available. Features: Notes...",
          duration: 0,
          action: "Install & Restart",
        },
      ],
      null,
    ],
    ["automatic, no update", autoUpdateCheck, noUpdate, [], null],
    ["automatic, the check fails", autoUpdateCheck, failing("no network"), [], "Auto-update check failed"],
    [
      "manual, an update",
      manualUpdateCheck,
      found,
      [
        {
          type: "info",
          title: "Update found: 0.2.0",
          description: "A new version is available. Click to begin installation.",
          duration: 0,
          action: "Install & Restart",
        },
      ],
      null,
    ],
    [
      "manual, no update",
      manualUpdateCheck,
      noUpdate,
      [
        {
          type: "success",
          title: "Up to date",
          description: "You are already on the latest version of Quorvell!",
          duration: undefined,
          action: undefined,
        },
      ],
      null,
    ],
    [
      "manual, the check fails",
      manualUpdateCheck,
      failing("no valid manifest"),
      [
        {
          type: "error",
          title: "Check Failed",
          description: "We couldn't reach the update server. Please check your connection.",
          duration: undefined,
          action: undefined,
        },
      ],
      "Update check failed:",
    ],
  ] as const)("%s", async (_case, flow, check, expected, logged) => {
    const notices = fakeNotices();
    await flow(notices, fakeServices(check).services);
    expect([...notices.shown.values()].map(texts)).toEqual(expected);
    if (logged) expect(consoleError).toHaveBeenCalledWith(logged, expect.stringMatching(/./));
    else expect(consoleError).not.toHaveBeenCalled();
  });

  it.each([
    ["automatic", autoUpdateCheck],
    ["manual", manualUpdateCheck],
  ] as const)("%s: bindings that do not load count as a failed check", async (_flow, flow) => {
    const notices = fakeNotices();
    const services: UpdateServices = {
      loadBindings: () => Promise.reject(new Error("chunk missing")),
      openDownloadPage: vi.fn(),
    };
    await flow(notices, services);
    expect([...notices.shown.values()].map((n) => n.title)).toEqual(flow === manualUpdateCheck ? ["Check Failed"] : []);
  });
});

const PROGRESS: DownloadEvent[] = [
  { event: "Started", data: { contentLength: 10 } },
  { event: "Progress", data: { chunkLength: 4 } },
  { event: "Progress", data: { chunkLength: 6 } },
  { event: "Finished" },
];

describe("installing an offer", () => {
  it("the automatic flow follows the progress, then restarts", async () => {
    const notices = fakeNotices();
    const update = fakeUpdate({ events: PROGRESS });
    const { bindings, services } = fakeServices(async () => update);
    await autoUpdateCheck(notices, services);
    press(only(notices));
    await settle();
    expect(notices.changes.map(([, patch]) => patch)).toEqual([
      {
        title: "Downloading Update...",
        description: "Preparing to install. The app will restart automatically.",
        action: undefined,
      },
      { description: "Download started..." },
      { description: "Downloading assets..." },
      { description: "Downloading assets..." },
      { title: "Installing...", description: "Finalizing update. Restarting now." },
    ]);
    expect(bindings.relaunch).toHaveBeenCalledTimes(1);
    expect(texts(only(notices))).toMatchObject({ type: "info", title: "Installing...", action: undefined });
  });

  it("the manual flow installs without progress, then restarts", async () => {
    const notices = fakeNotices();
    const update = fakeUpdate({ events: PROGRESS });
    const { bindings, services } = fakeServices(async () => update);
    await manualUpdateCheck(notices, services);
    press(only(notices));
    await settle();
    expect(update.downloadAndInstall).toHaveBeenCalledWith();
    expect(notices.changes.map(([, patch]) => patch)).toEqual([
      {
        title: "Downloading...",
        description: "Downloading and preparing files. App will restart automatically.",
        action: undefined,
      },
    ]);
    expect(bindings.relaunch).toHaveBeenCalledTimes(1);
  });

  const failures = [
    ["the download fails", { install: () => Promise.reject("connection reset") }, undefined],
    [
      "the signature check fails after Finished",
      { events: PROGRESS, install: () => Promise.reject("signature mismatch") },
      undefined,
    ],
    ["the restart fails", {}, () => Promise.reject("failed to restart the program")],
  ] as const;
  const ends = [
    [
      "automatic",
      autoUpdateCheck,
      "Update Failed",
      "The auto-updater encountered an error. You can try again or download it manually.",
    ],
    [
      "manual",
      manualUpdateCheck,
      "Installation Failed",
      "The auto-updater failed. You can try again or visit our site to download manually.",
    ],
  ] as const;
  describe.each(ends)("%s flow", (_flow, flow, title, description) => {
    it.each(failures)("%s: the offer turns into its failure notice", async (_case, how, relaunch) => {
      const notices = fakeNotices();
      const { bindings, services } = fakeServices(async () => fakeUpdate(how), relaunch);
      await flow(notices, services);
      press(only(notices));
      await settle();
      expect(texts(only(notices))).toEqual({
        type: "error",
        title,
        description,
        duration: FAILURE_DURATION_MS,
        action: "Download Manually",
      });
      expect(consoleError).toHaveBeenCalledWith("Update failed", expect.stringMatching(/./));
      expect(bindings.relaunch).toHaveBeenCalledTimes(relaunch ? 1 : 0);
      // The failure notice's action opens the download page; its failure is not reported.
      vi.mocked(services.openDownloadPage).mockRejectedValueOnce("no browser");
      press(only(notices));
      await settle();
      expect(services.openDownloadPage).toHaveBeenCalledTimes(1);
      expect(notices.shown.size).toBe(1);
    });
  });

  it.each([
    ["automatic", autoUpdateCheck],
    ["manual", manualUpdateCheck],
  ] as const)("%s: an offer installs once however often it is pressed", async (_flow, flow) => {
    const notices = fakeNotices();
    let finish!: () => void;
    const update = fakeUpdate({ install: () => new Promise<void>((resolve) => (finish = resolve)) });
    const { bindings, services } = fakeServices(async () => update);
    await flow(notices, services);
    // The action as it was drawn, pressed twice before the notice changes.
    const action = only(notices).action!;
    action.onClick();
    action.onClick();
    expect(only(notices).action).toBeUndefined();
    finish();
    await settle();
    expect(update.downloadAndInstall).toHaveBeenCalledTimes(1);
    expect(bindings.relaunch).toHaveBeenCalledTimes(1);
  });

  it("checks run side by side, each with its own offer", async () => {
    const notices = fakeNotices();
    const first = fakeUpdate();
    const second = fakeUpdate({ install: () => Promise.reject("bad signature") });
    const updates = [first, second];
    const { services } = fakeServices(async () => updates.shift()!);
    await Promise.all([autoUpdateCheck(notices, services), manualUpdateCheck(notices, services)]);
    const [auto, manual] = [...notices.shown.keys()];
    press(notices.shown.get(manual!)!);
    await settle();
    expect(notices.shown.get(manual!)!.title).toBe("Installation Failed");
    expect(texts(notices.shown.get(auto!)!)).toMatchObject({
      title: "Update Available: 0.2.0",
      action: "Install & Restart",
    });
    expect(first.downloadAndInstall).not.toHaveBeenCalled();
  });

  // The service keeps a found update until the page lets it go: when its
  // offer is closed without installing, or after an install failed.
  it.each([
    ["closed unpressed", "none", 1],
    ["closed after a failed install", "fail", 1],
    ["installed and restarting", "install", 0],
  ] as const)("an offer %s lets the update go %i time(s)", async (_case, outcome, closes) => {
    const notices = fakeNotices();
    const update = fakeUpdate({ install: outcome === "fail" ? () => Promise.reject("bad signature") : undefined });
    const { services } = fakeServices(async () => update);
    await manualUpdateCheck(notices, services);
    const notice = only(notices);
    if (outcome !== "none") {
      press(notice);
      await settle();
    }
    expect(update.close).not.toHaveBeenCalled();
    notice.onDismiss!();
    expect(update.close).toHaveBeenCalledTimes(closes);
  });
});
