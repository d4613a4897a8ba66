import { act, renderHook } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { STORAGE_KEYS } from "../store/storage";
import {
  putModeClass,
  putStoredThemeClasses,
  putThemeClass,
  readStoredTheme,
  readStoredThemeMode,
  THEMES,
} from "./themes";
import { useTheme } from "./useTheme";

const root = document.documentElement;

beforeEach(() => {
  localStorage.clear();
  root.className = "";
});

const ACCENTS: [string, string, string][] = [
  ["Lime", "#a3e635", "84 81% 44%"],
  ["Emerald", "#10b981", "160 84% 39%"],
  ["Teal", "#14b8a6", "172 66% 50%"],
  ["Cyan", "#06b6d4", "188 86% 53%"],
  ["Sky", "#0ea5e9", "199 89% 48%"],
  ["Blue", "#3b82f6", "221 83% 53%"],
  ["Indigo", "#6366f1", "239 84% 67%"],
  ["Violet", "#8b5cf6", "262 83% 58%"],
  ["Purple", "#a855f7", "271 91% 65%"],
  ["Fuchsia", "#d946ef", "292 91% 65%"],
  ["Pink", "#ec4899", "322 81% 60%"],
  ["Rose", "#f43f5e", "346 84% 61%"],
  ["Red", "#ef4444", "0 84% 60%"],
  ["Orange", "#f97316", "20 90% 48%"],
  ["Amber", "#f59e0b", "38 92% 50%"],
  ["Yellow", "#eab308", "48 96% 53%"],
  ["Slate", "#475569", "215 25% 27%"],
  ["Stone", "#57534e", "30 5% 25%"],
  ["Zinc", "#52525b", "240 5% 33%"],
  ["Neutral", "#737373", "0 0% 45%"],
];

describe("THEMES and the stylesheet", () => {
  const source = (name: string) => readFileSync(join(import.meta.dirname, "..", name), "utf8");
  const css = source("index.css");
  it("holds the twenty themes in order, each class setting primary and ring", () => {
    expect(THEMES.map((t) => [t.name, t.color])).toEqual(ACCENTS.map(([name, color]) => [name, color]));
    for (const [name, , hsl] of ACCENTS) {
      const theme = THEMES.find((t) => t.name === name)!;
      expect(theme.class).toBe(`theme-${name.toLowerCase()}`);
      expect(css).toContain(`.${theme.class} {\n    --primary: ${hsl};\n    --ring: ${hsl};\n  }`);
    }
  });

  it("puts the mode and theme rules after the root rule", () => {
    const at = (selector: string) => css.indexOf(`${selector} {`);
    expect(at(":root")).toBeGreaterThan(0);
    for (const later of [".light", ".dark-grey", ".theme-lime"]) expect(at(later)).toBeGreaterThan(at(":root"));
  });

  it("loads no font from outside the page", () => {
    expect(css).not.toMatch(/https?:\/\//);
    expect(source("index.html")).not.toMatch(/https?:\/\//);
  });
});

describe("reading the stored theme", () => {
  it.each([
    ["absent", null, "Lime"],
    ["the JSON record", JSON.stringify(THEMES[11]), "Rose"],
    ["a bare theme name", "Rose", "Rose"],
    ["a theme name as JSON text", '"Teal"', "Teal"],
    ["a name that matches nothing", "Mauve", "Lime"],
    ["JSON of the wrong shape", "[1,2]", "Lime"],
    ["a record whose name is not text", '{"name":{"x":1},"class":"theme-red"}', "Lime"],
    ["a record whose class is not one class name", '{"name":"Odd","class":"a b"}', "Lime"],
  ])("%s", (_label, text, name) => {
    if (text !== null) localStorage.setItem(STORAGE_KEYS.theme, text);
    expect(readStoredTheme().name).toBe(name);
  });

  it("takes a stored record unchanged, also one without a class", () => {
    localStorage.setItem(STORAGE_KEYS.theme, '{"name":"Custom","color":"#123456","note":1}');
    const theme = readStoredTheme();
    expect(theme).toEqual({ name: "Custom", color: "#123456", note: 1 });
    putThemeClass(theme);
    expect(root.className).toBe("");
  });

  it("reads the mode word, or system", () => {
    expect(readStoredThemeMode()).toBe("system");
    localStorage.setItem(STORAGE_KEYS.themeMode, "dark-grey");
    expect(readStoredThemeMode()).toBe("dark-grey");
  });
});

describe("mode classes", () => {
  it.each([
    ["light", false, "light"],
    ["dark", false, ""],
    ["dark-grey", true, "dark-grey"],
    ["system", false, "light"],
    ["system", true, ""],
    ["sepia", false, ""],
  ])("%s with a dark system %s gives %j", (mode, dark, classes) => {
    root.className = "light dark-grey theme-rose";
    putModeClass(mode, dark);
    expect(root.className).toBe(["theme-rose", classes].filter(Boolean).join(" "));
  });
});

// jsdom has no colour-scheme query; this one can be switched by the test.
function fakeSystemScheme(dark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    matches: dark,
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  };
  window.matchMedia = vi.fn(() => query as unknown as MediaQueryList);
  return {
    listeners,
    switchTo(next: boolean) {
      query.matches = next;
      act(() => listeners.forEach((listener) => listener({ matches: next } as MediaQueryListEvent)));
    },
  };
}

describe("useTheme", () => {
  afterEach(() => {
    delete (window as Partial<Window>).matchMedia;
  });

  it("follows the system while the mode is system, and stops when another mode is chosen", () => {
    const system = fakeSystemScheme(false);
    const { result } = renderHook(() => useTheme(() => {}));
    expect(root).toHaveClass("light");
    system.switchTo(true);
    expect(root).not.toHaveClass("light");
    act(() => result.current.changeThemeMode("light"));
    expect(system.listeners.size).toBe(0);
    system.switchTo(true);
    expect(root).toHaveClass("light");
    expect(localStorage.getItem(STORAGE_KEYS.themeMode)).toBe("light");
  });

  it("dark grey then dark leaves neither light nor dark-grey", () => {
    fakeSystemScheme(false);
    const { result } = renderHook(() => useTheme(() => {}));
    act(() => result.current.changeThemeMode("dark-grey"));
    expect(root).toHaveClass("dark-grey");
    act(() => result.current.changeThemeMode("dark"));
    expect(root).not.toHaveClass("light");
    expect(root).not.toHaveClass("dark-grey");
  });

  it("applying a theme leaves exactly one theme class and stores the record", () => {
    fakeSystemScheme(true);
    const { result } = renderHook(() => useTheme(() => {}));
    act(() => result.current.applyTheme(THEMES[1]));
    act(() => result.current.applyTheme(THEMES[11]));
    expect([...root.classList].filter((c) => c.startsWith("theme-"))).toEqual(["theme-rose"]);
    expect(result.current.activeTheme.name).toBe("Rose");
    expect(localStorage.getItem(STORAGE_KEYS.theme)).toBe('{"name":"Rose","class":"theme-rose","color":"#f43f5e"}');
  });

  it("without a colour-scheme query the system mode shows the dark values", () => {
    renderHook(() => useTheme(() => {}));
    expect(root.className).toBe("");
  });

  // What goes on before the first render must be what the hook and the
  // start-up load put on after it, or the first frame changes colour.
  it.each([
    ["nothing stored, a light system", {}, false, "light theme-lime"],
    ["nothing stored, a dark system", {}, true, "theme-lime"],
    [
      "dark grey and a theme by name",
      { [STORAGE_KEYS.themeMode]: "dark-grey", [STORAGE_KEYS.theme]: "Rose" },
      false,
      "dark-grey theme-rose",
    ],
    [
      "light and a theme record",
      { [STORAGE_KEYS.themeMode]: "light", [STORAGE_KEYS.theme]: '{"name":"Sky","class":"theme-sky"}' },
      true,
      "light theme-sky",
    ],
    [
      "an unknown mode and an unreadable theme",
      { [STORAGE_KEYS.themeMode]: "sepia", [STORAGE_KEYS.theme]: "{" },
      false,
      "theme-lime",
    ],
  ])("before the first render, %s gives the classes the hook keeps", (_label, stored, dark, classes) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    fakeSystemScheme(dark);
    putStoredThemeClasses();
    const before = root.className;
    const { result } = renderHook(() => useTheme(() => {}));
    putThemeClass(result.current.activeTheme);
    expect(before.split(" ").filter(Boolean).sort()).toEqual(classes.split(" ").filter(Boolean).sort());
    expect(root.className).toBe(before);
  });
});
