import { renderHook } from "@testing-library/react";
import { BROADCAST_INTERVAL_MS } from "./broadcasts";
import { broadcastsUrl } from "./urls";
import { useBroadcasts } from "./useBroadcasts";

// Only the timers are faked, so the checks' promises run as they would.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

it("checks the feed at start and every two minutes, and starts the update check once beside the first", async () => {
  // A feed that never answers: each check ends at its time limit, so the
  // next one still runs.
  const fetch = vi.fn(() => new Promise<Response>(() => {}));
  vi.stubGlobal("fetch", fetch);
  const startUpdateCheck = vi.fn();
  const { unmount } = renderHook(() => useBroadcasts({ toast: () => "", startUpdateCheck }));

  expect(fetch).toHaveBeenCalledTimes(1);
  expect(String((fetch.mock.calls[0] as unknown[])[0])).toBe(broadcastsUrl);
  expect(startUpdateCheck).toHaveBeenCalledTimes(1);

  await vi.advanceTimersByTimeAsync(BROADCAST_INTERVAL_MS - 1);
  expect(fetch).toHaveBeenCalledTimes(1);
  await vi.advanceTimersByTimeAsync(1);
  expect(fetch).toHaveBeenCalledTimes(2);
  await vi.advanceTimersByTimeAsync(BROADCAST_INTERVAL_MS);
  expect(fetch).toHaveBeenCalledTimes(3);
  expect(startUpdateCheck).toHaveBeenCalledTimes(1);

  expect(console.error).toHaveBeenCalledWith("Broadcast check failed", expect.any(Error));

  unmount();
  await vi.advanceTimersByTimeAsync(BROADCAST_INTERVAL_MS * 3);
  expect(fetch).toHaveBeenCalledTimes(3);
});
