import { NETWORK_JSON_DEPTH_LIMIT } from "../store/networkJson";
import { STORAGE_KEYS } from "../store/storage";
import {
  BROADCAST_DURATION_MS,
  BROADCAST_MESSAGE_SHOWN,
  BROADCAST_REPLY_LIMIT,
  BROADCAST_TIME_LIMIT_MS,
  BROADCAST_TITLE_SHOWN,
  checkBroadcasts,
  clipText,
  oneAtATime,
} from "./broadcasts";
import { broadcastsUrl } from "./urls";

function reply(body: string, status = 200) {
  return new Response(status === 204 || body === "" ? null : body, {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

function feed(...answers: Array<() => Response | Promise<Response>>) {
  const fetch = vi.fn(async (_url: string, _init?: RequestInit) => {
    const next = answers.shift();
    if (!next) throw new Error("no more answers");
    return next();
  });
  const toast = vi.fn((_options: object) => "id");
  return { fetch: fetch as unknown as typeof globalThis.fetch, toast, calls: fetch };
}

const notice = (fields: object) => () =>
  reply(JSON.stringify({ active: true, id: "n1", title: "T", message: "M", type: "INFO", ...fields }));

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("checkBroadcasts", () => {
  it("shows a new active notice once, for ten seconds, and keeps its id", async () => {
    const deps = feed(notice({}), notice({}));
    await checkBroadcasts(deps);
    await checkBroadcasts(deps);
    // A plain GET: nothing but the signal that ends it.
    expect(deps.calls).toHaveBeenCalledWith(broadcastsUrl, { signal: expect.any(AbortSignal) });
    expect(deps.toast.mock.calls).toEqual([
      [{ title: "T", description: "M", type: "info", duration: BROADCAST_DURATION_MS }],
    ]);
    expect(localStorage.getItem(STORAGE_KEYS.lastBroadcastId)).toBe("n1");
  });

  it.each([
    ["WARNING", "error"],
    ["CRITICAL", "error"],
    ["warning", "info"],
    ["", "info"],
    [undefined, "info"],
    [7, "info"],
  ])("shows type %j as %s", async (type, shown) => {
    const deps = feed(notice({ type }));
    await checkBroadcasts(deps);
    expect(deps.toast.mock.calls[0][0]).toMatchObject({ type: shown });
  });

  it("keeps an inactive notice back until it becomes active", async () => {
    const deps = feed(notice({ active: false }), notice({ active: "true" }), notice({ active: true }));
    await checkBroadcasts(deps);
    await checkBroadcasts(deps);
    expect(deps.toast).not.toHaveBeenCalled();
    expect(localStorage.getItem(STORAGE_KEYS.lastBroadcastId)).toBeNull();
    await checkBroadcasts(deps);
    expect(deps.toast).toHaveBeenCalledTimes(1);
  });

  it("shows two alternating ids each time they change", async () => {
    const deps = feed(notice({ id: "a" }), notice({ id: "b" }), notice({ id: "b" }), notice({ id: "a" }));
    for (let i = 0; i < 4; i++) await checkBroadcasts(deps);
    expect(deps.toast).toHaveBeenCalledTimes(3);
    expect(localStorage.getItem(STORAGE_KEYS.lastBroadcastId)).toBe("a");
  });

  it("shows markup in the title and message as the text it is", async () => {
    const deps = feed(notice({ title: "<b>bold</b>", message: "<img src=x onerror=alert(1)>" }));
    await checkBroadcasts(deps);
    expect(deps.toast.mock.calls[0][0]).toMatchObject({
      title: "<b>bold</b>",
      description: "<img src=x onerror=alert(1)>",
    });
  });

  it("shows a notice without a title or message with empty texts", async () => {
    const deps = feed(() => reply(JSON.stringify({ active: true, id: 12, title: { html: "x" } })));
    await checkBroadcasts(deps);
    expect(deps.toast.mock.calls[0][0]).toMatchObject({ title: "", description: "" });
    expect(localStorage.getItem(STORAGE_KEYS.lastBroadcastId)).toBe("12");
  });

  it.each([
    ["a body that is not JSON", () => reply("<html>maintenance</html>")],
    ["an empty body with 204", () => reply("", 204)],
    ["a JSON list", () => reply('[{"active":true,"id":"n1"}]')],
    ["a notice without an id", () => reply('{"active":true,"title":"T"}')],
    ["a service that is down", () => Promise.reject(new TypeError("Load failed"))],
  ])("writes the failure of %s to the console and changes nothing", async (_name, answer) => {
    const deps = feed(answer);
    await checkBroadcasts(deps);
    expect(console.error).toHaveBeenCalledWith("Broadcast check failed", expect.anything());
    expect(deps.toast).not.toHaveBeenCalled();
    expect(localStorage.getItem(STORAGE_KEYS.lastBroadcastId)).toBeNull();
  });

  it.each([300, 404, 500])("drops status %i without a word", async (status) => {
    const deps = feed(() => reply('{"active":true,"id":"n1"}', status));
    await checkBroadcasts(deps);
    expect(console.error).not.toHaveBeenCalled();
    expect(deps.toast).not.toHaveBeenCalled();
  });

  it("shows one notice when two overlapping checks bring the same new id", async () => {
    let release!: () => void;
    const slow = new Promise<void>((resolve) => (release = resolve));
    const deps = feed(async () => {
      await slow;
      return notice({})();
    }, notice({}));
    const first = checkBroadcasts(deps);
    await checkBroadcasts(deps);
    release();
    await first;
    expect(deps.toast).toHaveBeenCalledTimes(1);
  });

  it("cuts a long title and message to what a notice holds", async () => {
    const title = "T".repeat(10_000);
    const message = "\u{1F600}".repeat(50_000);
    const deps = feed(notice({ title, message }));
    await checkBroadcasts(deps);
    const shown = deps.toast.mock.calls[0]![0] as { title: string; description: string };
    expect(shown.title).toBe(`${"T".repeat(BROADCAST_TITLE_SHOWN - 1)}\u2026`);
    expect(shown.description).toBe(`${"\u{1F600}".repeat(BROADCAST_MESSAGE_SHOWN - 1)}\u2026`);
  });
});

describe("a reply past a bound", () => {
  // A body that the test writes in pieces, noting how much was asked of it
  // and whether the reader gave up on it.
  function streamed(pieces: string[], status = 200, headers: Record<string, string> = {}) {
    const seen = { pulled: 0, cancelled: false };
    const bytes = pieces.map((piece) => new TextEncoder().encode(piece));
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        const next = bytes[seen.pulled++];
        if (next) controller.enqueue(next);
        else if (seen.pulled > bytes.length + 1000) controller.close();
        // Past the pieces it stays open, as a service that stalls.
      },
      cancel() {
        seen.cancelled = true;
      },
    });
    return { seen, answer: () => new Response(body, { status, headers }) };
  }

  const failure = () => (console.error as unknown as { mock: { calls: unknown[][] } }).mock.calls[0]?.[1];

  it("refuses a body larger than the bound and stops reading it", async () => {
    const piece = " ".repeat(64 * 1024);
    const body = streamed(['{"active":true,"id":"big","message":"', ...Array(64).fill(piece)]);
    const deps = feed(body.answer);
    await checkBroadcasts(deps);
    expect(String(failure())).toContain(`larger than ${BROADCAST_REPLY_LIMIT} bytes`);
    expect(body.seen.pulled).toBeLessThan(10);
    expect(body.seen.cancelled).toBe(true);
    expect(deps.toast).not.toHaveBeenCalled();
  });

  it("refuses a declared length past the bound without reading", async () => {
    const body = streamed(["{}"], 200, { "Content-Length": String(BROADCAST_REPLY_LIMIT + 1) });
    const deps = feed(body.answer);
    await checkBroadcasts(deps);
    expect(String(failure())).toContain("larger than");
    expect(body.seen.cancelled).toBe(true);
  });

  it.each([
    [NETWORK_JSON_DEPTH_LIMIT, true],
    [NETWORK_JSON_DEPTH_LIMIT + 1, false],
    [80_000, false],
  ])("a reply nested %i deep is shown: %s", async (depth, shown) => {
    const extra = "[".repeat(depth - 1) + "]".repeat(depth - 1);
    const deps = feed(() => reply(`{"active":true,"id":"d","title":"[{","extra":${extra}}`));
    await checkBroadcasts(deps);
    expect(deps.toast).toHaveBeenCalledTimes(shown ? 1 : 0);
    if (!shown) expect(String(failure())).toContain(`deeper than ${NETWORK_JSON_DEPTH_LIMIT} levels`);
  });

  describe("in time", () => {
    beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
    afterEach(() => vi.useRealTimers());

    it.each([
      ["never answers", () => ({ answer: () => new Promise<Response>(() => {}), seen: null })],
      ["stalls in the body", () => streamed(['{"active":true,"id":"slow",'])],
    ])("ends a check whose service %s at the time limit, and the transfer with it", async (_, service) => {
      const { answer, seen } = service();
      const deps = feed(answer);
      let ended = false;
      void checkBroadcasts(deps).then(() => (ended = true));
      await vi.advanceTimersByTimeAsync(BROADCAST_TIME_LIMIT_MS - 1);
      expect(ended).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(ended).toBe(true);
      expect(String(failure())).toContain("did not answer within 30 seconds");
      const init = deps.calls.mock.calls[0]![1] as RequestInit;
      expect(init.signal!.aborted).toBe(true);
      if (seen) expect(seen.cancelled).toBe(true);
      expect(deps.toast).not.toHaveBeenCalled();
    });
  });
});

describe("clipText", () => {
  it.each([
    ["a short text", "abc", 3, "abc"],
    ["one character too many", "abcd", 3, "ab\u2026"],
    ["a pair kept whole", "a\u{1F600}\u{1F600}", 3, "a\u{1F600}\u{1F600}"],
    ["a pair never split", "\u{1F600}\u{1F600}\u{1F600}\u{1F600}", 3, "\u{1F600}\u{1F600}\u2026"],
    ["an empty text", "", 3, ""],
  ])("%s", (_, text, limit, shown) => {
    expect(clipText(text, limit)).toBe(shown);
  });
});

it("skips a check that falls due while the last one runs", async () => {
  const ends: Array<() => void> = [];
  const run = vi.fn(() => new Promise<void>((end) => ends.push(end)));
  const check = oneAtATime(run);
  check();
  check();
  expect(run).toHaveBeenCalledTimes(1);
  ends[0]!();
  await Promise.resolve();
  await Promise.resolve();
  check();
  expect(run).toHaveBeenCalledTimes(2);
});
