import { AUTOMATION_CLOCK_KEY, barClock } from "./statusRules";

describe("barClock", () => {
  const now = new Date(2025, 5, 1, 12, 0, 0);
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
  });
  afterEach(() => {
    vi.useRealTimers();
    Reflect.deleteProperty(navigator, "webdriver");
    localStorage.removeItem(AUTOMATION_CLOCK_KEY);
  });

  it.each<[string, boolean, string | null, Date]>([
    ["a page not driven by WebDriver ignores a stored moment", false, "2026-02-06T12:00:00", now],
    ["a driven page takes the stored moment", true, "2026-02-06T12:00:00", new Date(2026, 1, 6, 12, 0, 0)],
    ["a driven page without one uses the machine's clock", true, null, now],
    ["a stored text that is no moment is passed over", true, "next Tuesday", now],
  ])("%s", (_case, driven, stored, moment) => {
    // jsdom's navigator has no such property; the engine's tells whether
    // an automation session drives the page.
    Object.defineProperty(navigator, "webdriver", { configurable: true, get: () => driven });
    if (stored !== null) localStorage.setItem(AUTOMATION_CLOCK_KEY, stored);
    expect(barClock()).toEqual(moment);
  });
});
