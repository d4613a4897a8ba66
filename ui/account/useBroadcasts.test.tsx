import { renderHook } from "@testing-library/react";
import { BROADCAST_INTERVAL_MS } from "./broadcasts";
import { broadcastsUrl } from "./urls";
import { useBroadcasts } from "./useBroadcasts";

// Only the interval is faked, so the checks' promises run as they would.
beforeEach(() => vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] }));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

it("checks the feed at start and every two minutes, and starts the update check once beside the first", () => {
  // A feed that never answers: the next check must not wait for the last.
  const fetch = vi.fn(() => new Promise<Response>(() => {}));
  vi.stubGlobal("fetch", fetch);
  const startUpdateCheck = vi.fn();
  const { unmount } = renderHook(() => useBroadcasts({ toast: () => "", startUpdateCheck }));

  expect(fetch).toHaveBeenCalledTimes(1);
  expect(String((fetch.mock.calls[0] as unknown[])[0])).toBe(broadcastsUrl);
  expect(startUpdateCheck).toHaveBeenCalledTimes(1);

  vi.advanceTimersByTime(BROADCAST_INTERVAL_MS - 1);
  expect(fetch).toHaveBeenCalledTimes(1);
  vi.advanceTimersByTime(1);
  expect(fetch).toHaveBeenCalledTimes(2);
  vi.advanceTimersByTime(BROADCAST_INTERVAL_MS);
  expect(fetch).toHaveBeenCalledTimes(3);
  expect(startUpdateCheck).toHaveBeenCalledTimes(1);

  unmount();
  vi.advanceTimersByTime(BROADCAST_INTERVAL_MS * 3);
  expect(fetch).toHaveBeenCalledTimes(3);
});
