import { STEP_MS, stepPulses } from "./pulseSteps";

let lessMotion = false;
let stop: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  lessMotion = false;
  // The test's document has no media queries of its own.
  window.matchMedia = (query: string) =>
    ({
      get matches() {
        return query.includes("reduce") && lessMotion;
      },
    }) as MediaQueryList;
  document.body.innerHTML = `<span id="pulse" class="pulse-steps"></span><div id="wait" class="wait-steps"></div><p id="plain"></p>`;
  stop = stepPulses(document);
});

afterEach(() => {
  stop();
  delete document.documentElement.dataset.motion;
  vi.useRealTimers();
  Reflect.deleteProperty(window, "matchMedia");
});

const stepOf = (id: string) => document.getElementById(id)!.dataset.step;
const after = (steps: number) => vi.advanceTimersByTime(steps * STEP_MS);

describe("stepPulses", () => {
  it("steps the pulse every half second and the waiting circle every four seconds, round and round", () => {
    const seen: [string | undefined, string | undefined][] = [];
    for (let i = 0; i < 16; i++) {
      after(1);
      seen.push([stepOf("pulse"), stepOf("wait")]);
    }
    expect(seen.map(([pulse]) => pulse).join("")).toBe("1230123012301230");
    expect(seen.map(([, wait]) => wait ?? "-").join("")).toBe("-------111111110");
    expect(stepOf("plain")).toBeUndefined();
  });

  it("takes in an element that comes later, and no longer steps one that lost its class", () => {
    after(1);
    const later = document.createElement("span");
    later.className = "pulse-steps";
    document.body.append(later);
    after(1);
    expect(later.dataset.step).toBe("2");
    later.className = "";
    after(1);
    expect(later.dataset.step).toBe("2");
    expect(stepOf("pulse")).toBe("3");
  });

  it.each([
    ["the window at rest", () => (document.documentElement.dataset.motion = "still")],
    ["the system asking for less motion", () => (lessMotion = true)],
  ])("takes no step while %s, and goes on once it ends", (_, rest) => {
    after(1);
    rest();
    after(20);
    expect(stepOf("pulse")).toBe("1");
    expect(stepOf("wait")).toBeUndefined();
    delete document.documentElement.dataset.motion;
    lessMotion = false;
    after(1);
    expect(stepOf("pulse")).toBe("2");
  });

  it("takes no step once stopped", () => {
    stop();
    after(20);
    expect(stepOf("pulse")).toBeUndefined();
    expect(vi.getTimerCount()).toBe(0);
  });
});
