import { STORAGE_KEYS } from "../store/storage";
import { BROADCAST_DURATION_MS, checkBroadcasts } from "./broadcasts";
import { broadcastsUrl } from "./urls";

function reply(body: string, status = 200) {
  return new Response(status === 204 || body === "" ? null : body, {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

function feed(...answers: Array<() => Response | Promise<Response>>) {
  const fetch = vi.fn(async (_url: string) => {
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
    expect(deps.calls).toHaveBeenCalledWith(broadcastsUrl);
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
});
