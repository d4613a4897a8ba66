import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { NativeBridge } from "../../native/bridge";
import { builtInDefaultHeaders, type KeyValue } from "../../store/records";
import { THEMES } from "../themes";
import { SettingsScreen, type SettingsScreenProps } from "./SettingsScreen";

function renderScreen(overrides: Partial<SettingsScreenProps> = {}) {
  const props: SettingsScreenProps = {
    onClose: vi.fn(),
    activeTheme: THEMES[0]!,
    onApplyTheme: vi.fn(),
    themes: THEMES,
    methodCasing: "upper",
    onMethodCasingChange: vi.fn(),
    onExportWorkspace: vi.fn(),
    onImportWorkspace: vi.fn(),
    themeMode: "system",
    onThemeModeChange: vi.fn(),
    defaultHeaders: builtInDefaultHeaders(),
    onDefaultHeadersChange: vi.fn(),
    toast: vi.fn(() => "t1"),
    updateToast: vi.fn(),
    onImportKey: vi.fn(),
    ...overrides,
  };
  render(<SettingsScreen {...props} />);
  return { props, user: userEvent.setup({ delay: null }) };
}

const section = (title: string) => screen.getByRole("region", { name: title });
const cards = (title: string) => within(section(title)).getAllByRole("button");
const marked = (title: string) =>
  cards(title)
    .filter((card) => card.getAttribute("aria-pressed") === "true")
    .map((card) => card.textContent);
const navEntries = () => within(screen.getByRole("group", { name: "Settings sections" })).getAllByRole("button");
const activeEntries = () =>
  navEntries()
    .filter((entry) => entry.getAttribute("aria-current") === "true")
    .map((e) => e.textContent);

describe("the layout", () => {
  it("lists the sections in page order, the about card above the workspace files and the key tools last", () => {
    renderScreen();
    const sections = within(screen.getByRole("region", { name: "Settings" })).getAllByRole("region");
    expect(sections.map((s) => s.getAttribute("aria-label"))).toEqual([
      "Interface Mode",
      "Theme & Accents",
      "HTTP Method Display",
      "Default Headers",
      "About Quorvell",
      "Data Portability",
      "Security & Encryption",
    ]);
    expect(navEntries().map((entry) => entry.textContent)).toEqual([
      "Appearance",
      "Editor & Text",
      "Requests",
      "Data Management",
      "Security",
      "About & Updates",
    ]);
  });

  it("the about card names the product and its beta version", () => {
    renderScreen();
    expect(within(section("About Quorvell")).getByText("Quorvell Desktop")).toBeInTheDocument();
    expect(within(section("About Quorvell")).getByText("v0.1.0 (Beta)")).toBeInTheDocument();
  });

  it.each([
    ["Close settings", "onClose"],
    ["Download JSON", "onExportWorkspace"],
    ["Select File", "onImportWorkspace"],
    ["Import Key", "onImportKey"],
  ] as const)("%s calls %s and nothing else", async (label, handler) => {
    const { props, user } = renderScreen();
    await user.click(screen.getByRole("button", { name: label }));
    for (const name of [
      "onClose",
      "onExportWorkspace",
      "onImportWorkspace",
      "onImportKey",
      "onThemeModeChange",
      "onApplyTheme",
    ] as const) {
      expect(props[name]).toHaveBeenCalledTimes(name === handler ? 1 : 0);
    }
  });
});

describe("interface mode", () => {
  it.each([
    ["light", ["Light"]],
    ["dark", ["Dark"]],
    ["dark-grey", ["Dark Grey"]],
    ["system", ["System"]],
    ["sepia", []],
  ])("mode %s marks %j", (mode, expected) => {
    renderScreen({ themeMode: mode });
    expect(marked("Interface Mode")).toEqual(expected);
  });

  it("each card hands on its own word", async () => {
    const { props, user } = renderScreen();
    for (const card of cards("Interface Mode")) await user.click(card);
    expect(vi.mocked(props.onThemeModeChange).mock.calls).toEqual([["light"], ["dark"], ["dark-grey"], ["system"]]);
  });
});

describe("theme grid", () => {
  it("shows every theme in order with its colour, and marks the active one by name", () => {
    // A record read from storage is not the built-in object, only like it.
    renderScreen({ activeTheme: { name: "Rose", class: "theme-rose", color: "#f43f5e" } });
    expect(cards("Theme & Accents").map((card) => card.textContent)).toEqual(THEMES.map((t) => t.name));
    expect(marked("Theme & Accents")).toEqual(["Rose"]);
    expect(within(section("Theme & Accents")).getAllByLabelText("active theme")).toHaveLength(1);
    const rose = within(section("Theme & Accents")).getByRole("button", { name: /Rose/ });
    // The preview is the colour at alpha 0x20.
    expect(within(rose).getByTestId("theme-preview")).toHaveStyle({ backgroundColor: "rgba(244, 63, 94, 0.125)" });
  });

  it("a stored theme that names none of the rows marks no card", () => {
    renderScreen({ activeTheme: { name: "Custom" } });
    expect(marked("Theme & Accents")).toEqual([]);
  });

  it("pressing a card applies that theme", async () => {
    const { props, user } = renderScreen();
    await user.click(within(section("Theme & Accents")).getByRole("button", { name: "Teal" }));
    expect(props.onApplyTheme).toHaveBeenCalledExactlyOnceWith(THEMES[2]);
  });
});

describe("method casing", () => {
  it.each([
    ["upper", "UPPERCASE"],
    ["lower", "lowercase"],
  ])("%s selects %s", (casing, label) => {
    renderScreen({ methodCasing: casing });
    expect(marked("HTTP Method Display")).toEqual([label]);
  });

  it("the two buttons hand on upper and lower", async () => {
    const { props, user } = renderScreen();
    await user.click(screen.getByRole("button", { name: "UPPERCASE" }));
    await user.click(screen.getByRole("button", { name: "lowercase" }));
    expect(vi.mocked(props.onMethodCasingChange).mock.calls).toEqual([["upper"], ["lower"]]);
  });
});

describe("default headers", () => {
  const row = (key: string, value = "", enabled = true): KeyValue => ({ key, value, enabled });
  const blank = row("");
  const editor = () => within(section("Default Headers"));
  const three = [row("Content-Type", "application/json"), row("User-Agent", "Quorvell/1.0"), row("Accept", "*/*")];

  it("shows the given rows under Global Headers", () => {
    renderScreen();
    expect(editor().getByText("Global Headers")).toBeInTheDocument();
    expect(
      editor()
        .getAllByPlaceholderText("Key")
        .map((input) => (input as HTMLInputElement).value),
    ).toEqual(["Content-Type", "User-Agent", "Accept"]);
  });

  const change = (placeholder: string, index: number, text: string) => () =>
    fireEvent.change(editor().getAllByPlaceholderText(placeholder)[index]!, { target: { value: text } });
  const press =
    (name: string, index = 0) =>
    () =>
      fireEvent.click(editor().getAllByRole("button", { name })[index]!);
  const toggle = (index: number) => () => fireEvent.click(editor().getAllByRole("checkbox")[index]!);

  it.each<[string, KeyValue[], () => void, KeyValue[]]>([
    [
      "typing a key replaces that row's key",
      three,
      change("Key", 1, "X-Trace"),
      [three[0]!, row("X-Trace", "Quorvell/1.0"), three[2]!],
    ],
    [
      "typing a value replaces that row's value",
      three,
      change("Value", 2, "text/html"),
      [three[0]!, three[1]!, row("Accept", "text/html")],
    ],
    [
      "the box turns a row off",
      three,
      toggle(0),
      [row("Content-Type", "application/json", false), three[1]!, three[2]!],
    ],
    ["Add Entry appends a blank, enabled row", three, press("Add Entry"), [...three, blank]],
    ["removing a middle row keeps the others in order", three, press("Remove", 1), [three[0]!, three[2]!]],
    ["removing the only row leaves one blank row", [row("X-Only", "1")], press("Remove"), [blank]],
  ])("%s", (_label, start, edit, expected) => {
    const given = Object.freeze(start.map((r) => Object.freeze({ ...r }))) as KeyValue[];
    const { props } = renderScreen({ defaultHeaders: given });
    edit();
    expect(props.onDefaultHeadersChange).toHaveBeenCalledExactlyOnceWith(expected);
    expect(given).toEqual(start);
  });
});

describe("navigation", () => {
  // Where the sections lie on screen while the pane is scrolled by 300.
  const PANE_TOP = 10;
  const SECTION_TOPS: Record<string, number> = {
    appearance: -148,
    editor: 400,
    requests: 700,
    about: 1300,
    data: 1600,
    security: 2000,
  };

  beforeEach(() => {
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      const top = this.getAttribute("data-testid") === "settings-pane" ? PANE_TOP : (SECTION_TOPS[this.id] ?? 0);
      return DOMRect.fromRect({ x: 0, y: top, width: 100, height: 100 });
    });
  });

  it("opens with Appearance active", () => {
    renderScreen();
    expect(activeEntries()).toEqual(["Appearance"]);
  });

  it.each([
    ["Appearance", "appearance"],
    ["Editor & Text", "editor"],
    ["Requests", "requests"],
    ["Data Management", "data"],
    ["Security", "security"],
    ["About & Updates", "about"],
  ])("%s marks itself and scrolls smoothly to #%s, 40 pixels below the pane's top", async (label, target) => {
    const { user } = renderScreen();
    const pane = screen.getByTestId("settings-pane");
    pane.scrollTop = 300;
    const scrollTo = vi.fn();
    pane.scrollTo = scrollTo as typeof pane.scrollTo;

    await user.click(screen.getByRole("button", { name: label }));
    expect(activeEntries()).toEqual([label]);
    const top = SECTION_TOPS[target]! - PANE_TOP + 300 - 40;
    expect(scrollTo).toHaveBeenCalledExactlyOnceWith({ top, behavior: "smooth" });
  });
});

describe("the master key tools", () => {
  afterEach(() => {
    window.__QUORVELL__ = undefined;
    localStorage.clear();
  });

  function keyring(answer: () => Promise<unknown>) {
    window.__QUORVELL__ = {
      invoke: async (cmd: string) => {
        if (cmd !== "load_master_key") throw `Command ${cmd} not found`;
        return answer();
      },
    } as Partial<NativeBridge> as NativeBridge;
  }

  function clipboard(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  }

  it.each([
    {
      case: "a stored key goes to the clipboard",
      answer: async () => '{"kty":"oct","k":"x"}',
      copied: ['{"kty":"oct","k":"x"}'],
      notice: {
        type: "success",
        title: "Copied to Clipboard",
        description: "Your Master Key is ready to be pasted on another device.",
      },
    },
    {
      case: "no key is said so",
      answer: async () => null,
      copied: [],
      notice: {
        type: "info",
        title: "No Key Found",
        description: "Generate synchronization data first to create a Master Key.",
      },
    },
    {
      case: "a key that cannot be read is said so",
      answer: () => Promise.reject("Could not read the master key from the system's secret store: locked"),
      copied: [],
      notice: {
        type: "error",
        title: "Key Not Readable",
        description:
          "The Master Key could not be read: Could not read the master key from the system's secret store: locked",
      },
    },
  ])("Copy Master Key: $case", async ({ answer, copied, notice }) => {
    keyring(answer);
    // After the setup of user events, which puts a clipboard of its own in place.
    const { props, user } = renderScreen();
    const written: string[] = [];
    clipboard(async (text) => {
      written.push(text);
    });
    await user.click(screen.getByRole("button", { name: "Copy Master Key" }));
    await vi.waitFor(() => expect(props.toast).toHaveBeenCalledExactlyOnceWith(notice));
    expect(written).toEqual(copied);
  });

  it("Copy Master Key confirms without waiting for a clipboard that never answers or fails", async () => {
    keyring(async () => "K");
    const { props, user } = renderScreen();
    clipboard(() => new Promise(() => {}));
    await user.click(screen.getByRole("button", { name: "Copy Master Key" }));
    await vi.waitFor(() => expect(props.toast).toHaveBeenCalledWith(expect.objectContaining({ type: "success" })));
    clipboard(() => Promise.reject(new Error("denied")));
    await user.click(screen.getByRole("button", { name: "Copy Master Key" }));
    await vi.waitFor(() => expect(props.toast).toHaveBeenCalledTimes(2));
  });
});
