import { afterNextFrame, FRAME_WAIT_MS } from "./frames";

describe("afterNextFrame", () => {
  beforeEach(() =>
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] }),
  );
  afterEach(() => vi.useRealTimers());

  it("runs once, after the next frame", () => {
    const run = vi.fn();
    afterNextFrame(run);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(FRAME_WAIT_MS);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("runs once the wait is over when no frame comes", () => {
    const frames = vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0);
    const run = vi.fn();
    afterNextFrame(run);
    vi.advanceTimersByTime(FRAME_WAIT_MS - 1);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
    frames.mockRestore();
  });

  it("runs nothing once cancelled, whether a frame comes or not", () => {
    const run = vi.fn();
    afterNextFrame(run)();
    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(FRAME_WAIT_MS);
    expect(run).not.toHaveBeenCalled();
  });
});
