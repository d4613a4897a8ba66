import type { HttpRequest } from "../types";
import type { HistoryEntry } from "../../store/records";
import { cannedReply } from "./cannedReply";
import { handleSend, sendRequest } from "./sendFlow";
import { plainEnvs, project } from "../../test/builders";
import { ExactNumber } from "../../store/variableValues";
import { flatText, LongText } from "../../store/longText";
import { createReindenter, REINDENT_WORKER_SOURCE, reindentJson, type LaidOut } from "./reindent";
import { persistState, STORAGE_QUOTA_BYTES } from "../../store/persist";
import { STORAGE_KEYS } from "../../store/storage";
import { useEngineStorage } from "../../test/engineStorage";
import { makeRequest, reply, row, sendHarness } from "./testing/builders";
import { nodeWorkerFactory } from "./testing/nodeWorker";

const METHODS = new Set(["GET", "POST", "PUT", "PATCH", "DELETE"]);

// Answers as the native command does for the cases used here.
function nativeLike(req: unknown) {
  const request = req as HttpRequest;
  if (!METHODS.has(request.method)) throw "Invalid method";
  return reply({ body: '{"echo":' + JSON.stringify(request.url) + "}" });
}

function oldEntry(n: number): HistoryEntry {
  return { ...makeRequest({ url: `http://old/${n}` }), id: `old${n}`, timestamp: n, response: reply() };
}

describe("handleSend", () => {
  it("does nothing at all for an empty URL", () => {
    const h = sendHarness({ request: makeRequest({ url: "", method: "DELETE" }) });
    h.state.response = reply({ status: 201 });
    handleSend(h.deps);
    expect(h.state.loadingChanges).toEqual([]);
    expect(h.state.confirmDialog).toBeNull();
    expect(h.state.response).toEqual(reply({ status: 201 }));
    expect(h.invoke).not.toHaveBeenCalled();
  });

  it("sends a URL of blanks", async () => {
    const h = sendHarness({ request: makeRequest({ url: "  " }) });
    handleSend(h.deps);
    await vi.waitFor(() => expect(h.state.loadingChanges).toEqual([true, false]));
    expect(h.invoke.mock.calls[0][1]).toMatchObject({ req: { url: "  " } });
  });

  it("hands the request over within the press itself when no script has to run first", async () => {
    const h = sendHarness({ request: makeRequest({ url: "http://h/", preRequestScript: "// Pre-request script\n" }) });
    handleSend(h.deps);
    // The page draws that a send runs after the press, while the request is under way.
    expect(h.invoke).toHaveBeenCalledTimes(1);
    expect(h.state.loadingChanges).toEqual([true]);
    await vi.waitFor(() => expect(h.state.loadingChanges).toEqual([true, false]));
    expect(h.invoke).toHaveBeenCalledTimes(1);
  });

  it("asks before a DELETE and sends only once confirmed", async () => {
    const h = sendHarness({
      request: makeRequest({ method: "DELETE", url: "http://h/{{id}}", params: [row("a", "1")] }),
    });
    handleSend(h.deps);
    const dialog = h.state.confirmDialog!;
    expect(dialog).toEqual({
      isOpen: true,
      title: "Confirm Delete",
      message: "Delete request to http://h/{{id}}?",
      onConfirm: expect.any(Function),
    });
    // "Keep" only closes the dialog, which the root view does itself.
    expect(h.invoke).not.toHaveBeenCalled();
    expect(h.state.loadingChanges).toEqual([]);

    dialog.onConfirm();
    expect(h.state.confirmDialog).toEqual({ ...dialog, isOpen: false });
    await vi.waitFor(() => expect(h.state.loadingChanges).toEqual([true, false]));
    expect(h.invoke).toHaveBeenCalledTimes(1);
  });
});

describe("sendRequest", () => {
  it("sends the assembled request and records the re-indented reply first in the history", async () => {
    const request = makeRequest({
      id: "saved1",
      name: "Users",
      method: "POST",
      url: "http://{{host}}/users",
      headers: [row("Authorization", "Bearer {{token}}")],
      params: [row("page", "{{page}}")],
      body: '{"name":"{{name}}"}',
    });
    const h = sendHarness({
      request,
      projects: {
        p1: {
          history: [oldEntry(1)],
          environments: { Dev: { host: "api.test", token: "t0", page: "2 & 3", name: "Ann" } },
        },
      },
      answer: () => reply({ body: '[1,{"n":12345678901234567890}]', headers: { "content-type": "application/json" } }),
    });
    await sendRequest(h.deps);

    expect(h.invoke).toHaveBeenCalledWith("handle_api_request", {
      req: {
        method: "POST",
        url: "http://api.test/users?page=2%20%26%203",
        headers: { Authorization: "Bearer t0" },
        body: '{"name":"Ann"}',
      },
    });
    const shown = reply({
      body: '[\n  1,\n  {\n    "n": 12345678901234567890\n  }\n]',
      headers: { "content-type": "application/json" },
    });
    expect(h.state.response).toEqual(shown);
    const history = h.project("p1").history;
    expect(history.map((e) => e.id)).toEqual(["entry0001", "old1"]);
    expect(history[0]).toEqual({ ...request, id: "entry0001", timestamp: 1_700_000_000_000, response: shown });
    expect(Object.keys(history[0]).slice(-3)).toEqual(["id", "timestamp", "response"]);
    expect(h.state.loadingChanges).toEqual([true, false]);
  });

  it.each([
    ["HTML", "<html><body>x</body></html>"],
    ["plain text", "just words"],
    ["the empty text", ""],
  ])("shows a reply body of %s unchanged", async (_name, body) => {
    const h = sendHarness({ request: makeRequest(), answer: () => reply({ body }) });
    await sendRequest(h.deps);
    expect(h.state.response?.body).toBe(body);
  });

  it("lays out a long text reply from its pieces and shows and records it as one", async () => {
    const body = LongText.ofPieces(['{"a":[1,', "2]}"]);
    const h = sendHarness({ request: makeRequest(), answer: () => reply({ body }) });
    await sendRequest(h.deps);
    const shown = h.state.response!;
    expect(flatText(shown.body)).toBe('{\n  "a": [\n    1,\n    2\n  ]\n}');
    expect(h.project("p1").history[0].response).toBe(shown);
  });

  it.each([
    ["JSON, laid out", JSON.stringify({ items: Array.from({ length: 200 }, (_, i) => ({ i, name: `é ${i}` })) })],
    ["text, as it came", `<p>${"words € ".repeat(300)}</p>`],
  ])("keeps a body too long to store deflated in the history, read as the shown one (%s)", async (_name, body) => {
    const reindenter = createReindenter({
      createWorker: nodeWorkerFactory(REINDENT_WORKER_SOURCE),
      workerThreshold: 1,
      packFrom: 1000,
    });
    let laidOut: LaidOut | undefined;
    const h = sendHarness({ request: makeRequest(), answer: () => reply({ body }) });
    h.deps.reindent = async (text) => (laidOut = await reindenter(text));
    await sendRequest(h.deps);
    await vi.waitFor(() => expect((laidOut?.kept as LongText).held).toBe(true));

    const [entry] = h.project("p1").history;
    const plain = { ...makeRequest(), id: "entry0001", timestamp: 1_700_000_000_000, response: h.state.response };
    expect(h.state.response?.body.length).toBeGreaterThan(1000);
    expect(entry.response?.body).toBe(laidOut?.kept);
    expect(JSON.stringify(entry)).toBe(JSON.stringify(plain));
  });

  // Past the storage wall with the defaults: a character beyond the basic
  // plane on the joint of the first two pieces sent to the worker, and one
  // of two bytes cut by the first piece decoded back, in a line longer than
  // a piece.
  const lead = "é".repeat((1 << 20) - 11) + "😀";
  const wallItems = Array.from({ length: 90_000 }, (_, i) => ({ i, name: `日本 € ${i}` }));
  it.each([
    ["JSON, laid out", JSON.stringify({ lead, items: wallItems })],
    ["text, as it came", `<p>${lead}${"words € ".repeat(700_000)}</p>`],
  ])(
    "reads a body past the storage wall back from the history as shown, and leaves it out of storage (%s)",
    async (_name, body) => {
      const { storage, restore } = useEngineStorage();
      try {
        const reindenter = createReindenter({ createWorker: nodeWorkerFactory(REINDENT_WORKER_SOURCE) });
        let laidOut: LaidOut | undefined;
        const h = sendHarness({ request: makeRequest(), answer: () => reply({ body }) });
        h.deps.reindent = async (text) => (laidOut = await reindenter(text));
        await sendRequest(h.deps);
        await vi.waitFor(() => expect((laidOut?.kept as LongText).held).toBe(true));

        const shown = h.state.response!;
        expect(shown.body.length).toBeGreaterThan(STORAGE_QUOTA_BYTES);
        expect(flatText(shown.body)).toBe(reindentJson(body));
        const [entry] = h.project("p1").history;
        expect(flatText(entry.response!.body)).toBe(flatText(shown.body));
        const plain = { ...makeRequest(), id: "entry0001", timestamp: 1_700_000_000_000, response: shown };
        expect(JSON.stringify(entry)).toBe(JSON.stringify(plain));

        const small = { ...oldEntry(1), response: reply({ body: '{\n  "ö": "😀"\n}' }) };
        const outcome = persistState({
          projects: [project("p1", { history: [entry, small] })],
          methodCasing: "upper",
          sidebarWidth: 320,
        });
        expect(outcome.projects).toEqual({ status: "trimmed", historyKept: null, notStored: 1, largerThanStorage: 1 });
        const stored = JSON.parse(storage.getItem(STORAGE_KEYS.projects)!) as { history: HistoryEntry[] }[];
        expect(stored[0].history).toEqual([JSON.parse(JSON.stringify(small))]);
      } finally {
        restore();
      }
    },
    60_000,
  );

  it("keeps at most 50 history entries, dropping the oldest", async () => {
    const history = Array.from({ length: 50 }, (_, i) => oldEntry(i));
    const h = sendHarness({ request: makeRequest(), projects: { p1: { history, environments: {} } } });
    await sendRequest(h.deps);
    const ids = h.project("p1").history.map((e) => e.id);
    expect(ids).toHaveLength(50);
    expect(ids[0]).toBe("entry0001");
    expect(ids[49]).toBe("old48");
  });

  it("records in the project and environment noted at the start when the user switches meanwhile", async () => {
    const projects = {
      p1: { history: [], environments: { Dev: { a: "1" }, Prod: {} } },
      p2: { history: [oldEntry(7)], environments: { Dev: {}, Other: {} } },
    };
    let release!: () => void;
    const h = sendHarness({
      request: makeRequest({ postResponseScript: 'env.set("after", "yes")' }),
      projects,
      answer: () => new Promise((resolve) => (release = () => resolve(reply()))),
    });
    const send = sendRequest(h.deps);
    await vi.waitFor(() => expect(h.invoke).toHaveBeenCalled());
    h.state.activeProjectId = "p2";
    h.state.activeEnv = "Other";
    // Another change made meanwhile remains beside the send's own.
    h.project("p1").history = [oldEntry(3)];
    release();
    await send;

    expect(h.project("p1").history.map((e) => e.id)).toEqual(["entry0001", "old3"]);
    expect(plainEnvs(h.project("p1").environments)).toEqual({ Dev: { a: "1", after: "yes" }, Prod: {} });
    expect(h.project("p2").history).toEqual([oldEntry(7)]);
    expect(plainEnvs(h.project("p2").environments)).toEqual({ Dev: {}, Other: {} });
  });

  it.each([
    ["a rejected native call", makeRequest({ method: "OPTIONS" }), "Invalid method", false],
    ["a failed assert", makeRequest({ preRequestScript: "assert(false)" }), "Error: Assertion failed", true],
    [
      "a failing post-response script",
      makeRequest({ postResponseScript: "throw new RangeError('no')" }),
      "RangeError: no",
      true,
    ],
    ["a script that throws null", makeRequest({ preRequestScript: "throw null" }), "null", true],
  ])("shows %s as the failure response and records nothing", async (_name, request, text, logged) => {
    const h = sendHarness({
      request,
      answer: nativeLike,
      projects: { p1: { history: [oldEntry(1)], environments: {} } },
    });
    h.state.response = reply({ status: 201 });
    await sendRequest(h.deps);

    expect(h.state.response).toEqual({ error: text, status: 500, body: text, time: "0ms", size: "0 KB", headers: {} });
    expect(Object.keys(h.state.response!)).toEqual(["error", "status", "body", "time", "size", "headers"]);
    expect(h.project("p1").history).toEqual([oldEntry(1)]);
    expect(h.state.loadingChanges).toEqual([true, false]);
    if (logged) expect(h.logError).toHaveBeenCalledWith("Script execution failed:", text);
    else expect(h.logError).not.toHaveBeenCalled();
  });

  it("passes a method outside the list on, for the native command to refuse", async () => {
    const h = sendHarness({ request: makeRequest({ method: "OPTIONS" }), answer: nativeLike });
    await sendRequest(h.deps);
    expect(h.invoke.mock.calls[0][1]).toMatchObject({ req: { method: "OPTIONS" } });
  });

  it("uses a variable the pre-request script set in the same send and keeps every set", async () => {
    const h = sendHarness({
      request: makeRequest({
        headers: [row("X-Token", "{{token}}")],
        preRequestScript: 'env.set("token", "fresh"); env.set("other", "2"); env.set("token", "final");',
        postResponseScript: 'env.set("seen", env.get("token") + "/" + env.get("other"));',
      }),
    });
    await sendRequest(h.deps);
    expect(h.invoke.mock.calls[0][1]).toMatchObject({ req: { headers: { "X-Token": "final" } } });
    expect([...h.project("p1").environments.get("Dev")!]).toEqual([
      ["token", "final"],
      ["other", "2"],
      ["seen", "final/2"],
    ]);
  });

  it("stores what a script sets as it was given, substitutes its text, and hands a long id to a script as its digits", async () => {
    const id = new ExactNumber("12345678901234567890");
    const h = sendHarness({
      request: makeRequest({
        url: "http://h/{{list}}/{{nothing}}/{{count}}/{{region}}/{{id}}",
        preRequestScript:
          'env.set("list", [1, "a"]); env.set("nothing", null); env.set("count", 3); env.set("region", "fra1");' +
          'env.set("idSeen", typeof env.get("id") + ":" + env.get("id"));',
      }),
      projects: { p1: { history: [], environments: { Dev: { id } } } },
    });
    await sendRequest(h.deps);
    expect(h.invoke.mock.calls[0][1]).toMatchObject({
      req: { url: 'http://h/[1,"a"]/{{nothing}}/3/fra1/12345678901234567890' },
    });
    expect(Object.fromEntries(h.project("p1").environments.get("Dev")!)).toStrictEqual({
      id,
      list: [1, "a"],
      nothing: null,
      count: 3,
      region: "fra1",
      idSeen: "string:12345678901234567890",
    });
  });

  it("adds variables named like numbers after the others and substitutes them", async () => {
    const h = sendHarness({
      request: makeRequest({
        url: "http://h/{{10}}/{{2}}",
        preRequestScript: 'env.set("2", "two"); env.set("1", "one")',
      }),
      projects: { p1: { history: [], environments: { Dev: { "10": "ten" } } } },
    });
    await sendRequest(h.deps);
    expect(h.invoke.mock.calls[0][1]).toMatchObject({ req: { url: "http://h/ten/two" } });
    expect([...h.project("p1").environments.get("Dev")!.keys()]).toEqual(["10", "2", "1"]);
  });

  it("keeps the sets made before a failing script, and sends nothing", async () => {
    const h = sendHarness({
      request: makeRequest({
        preRequestScript: 'env.set("constructor", "c"); env.set("__proto__", "p"); assert(false, "stop")',
      }),
      activeEnv: "No Environment",
      projects: { p1: { history: [], environments: {} } },
    });
    await sendRequest(h.deps);
    expect(h.invoke).not.toHaveBeenCalled();
    expect(h.state.response?.body).toBe("Error: stop");
    expect([...h.project("p1").environments.get("No Environment")!]).toEqual([
      ["constructor", "c"],
      ["__proto__", "p"],
    ]);
  });

  it("shows the failure of a script that posts an unstorable value itself, and the project can still be written", async () => {
    const h = sendHarness({
      request: makeRequest({
        preRequestScript: `env.set("a", 1); var o = {}; o.o = o; self.postMessage({ type: "set", name: "b", value: o });`,
      }),
      projects: { p1: { history: [], environments: { Dev: { old: "x" } } } },
    });
    await sendRequest(h.deps);
    expect(h.invoke).not.toHaveBeenCalled();
    expect(h.state.response).toMatchObject({
      status: 500,
      error: "TypeError: The value for b cannot be stored: it holds a value that holds itself",
    });
    expect(plainEnvs(h.project("p1").environments)).toEqual({ Dev: { old: "x", a: 1 } });
    expect(() =>
      JSON.stringify({ request: h.state.request, project: plainEnvs(h.project("p1").environments) }),
    ).not.toThrow();
  });

  it("stops a pre-request script that never ends and says why", async () => {
    const h = sendHarness({ request: makeRequest({ preRequestScript: "while (true) {}" }), timeLimitMs: 300 });
    await sendRequest(h.deps);
    expect(h.invoke).not.toHaveBeenCalled();
    expect(h.state.response).toMatchObject({ error: "Error: Script timed out (0.3s limit exceeded)" });
    expect(h.state.loadingChanges).toEqual([true, false]);
  });

  it.each([
    ["a text", '{"a":1}'],
    ["a long text, which the script reads as one text", LongText.ofPieces(['{"a"', ":1}"])],
  ])("shows and records the reply as the post-response script changed it, its body %s", async (_name, body) => {
    const h = sendHarness({
      request: makeRequest({
        postResponseScript: 'assert(res.body === \'{"a":1}\'); res.status = 418; res.body = "[1]";',
      }),
      answer: () => reply({ body }),
    });
    await sendRequest(h.deps);
    const shown = reply({ status: 418, body: "[\n  1\n]" });
    expect(h.state.response).toEqual(shown);
    expect(h.project("p1").history[0].response).toEqual(shown);
  });

  it("applies the scripts' request changes to this send, the editor and the history entry", async () => {
    const defaults = [row("Accept", "*/*")];
    const request = makeRequest({
      headers: defaults,
      preRequestScript: 'req.method = "POST"; req.url = "http://h/changed"; req.headers[0].value = "text/plain";',
      postResponseScript: 'req.name = "renamed";',
    });
    const h = sendHarness({ request });
    await sendRequest(h.deps);

    expect(h.invoke.mock.calls[0][1]).toMatchObject({
      req: { method: "POST", url: "http://h/changed", headers: { Accept: "text/plain" } },
    });
    expect(h.state.request).toMatchObject({ method: "POST", name: "renamed", headers: [row("Accept", "text/plain")] });
    expect(h.project("p1").history[0]).toMatchObject({ method: "POST", name: "renamed" });
    // Rows the request shared with other records do not change with it.
    expect(defaults).toEqual([row("Accept", "*/*")]);
    expect(request.headers?.[0].value).toBe("*/*");
  });

  it("leaves the user's edits made during the send in the editor", async () => {
    let release!: () => void;
    const h = sendHarness({
      request: makeRequest({ postResponseScript: 'req.url = "http://from/script";' }),
      answer: () => new Promise((resolve) => (release = () => resolve(reply()))),
    });
    const send = sendRequest(h.deps);
    await vi.waitFor(() => expect(h.invoke).toHaveBeenCalled());
    h.state.request = makeRequest({ url: "http://typed/by/user" });
    release();
    await send;
    expect(h.state.request.url).toBe("http://typed/by/user");
    expect(h.project("p1").history[0].url).toBe("http://from/script");
  });

  it("keeps a script's request changes made before it failed", async () => {
    const h = sendHarness({ request: makeRequest({ preRequestScript: 'req.body = "kept"; assert(false)' }) });
    await sendRequest(h.deps);
    expect(h.state.request.body).toBe("kept");
    expect(h.state.response).toMatchObject({ error: "Error: Assertion failed" });
  });

  it.each([
    ["pre", 'req.headers = "boom";', "TypeError: req.headers must be a list of rows, not text"],
    ["pre", "req.params = 5;", "TypeError: req.params must be a list of rows, not a number"],
    ["pre", "req.url = {};", "TypeError: req.url must be text, not an object"],
    ["post", "req.headers = null;", "TypeError: req.headers must be a list of rows, not null"],
    ["post", "res.status = {};", "TypeError: res.status must be a number or text, not an object"],
  ])(
    "fails the send of a %s-request script that reshapes a record (%s) and keeps nothing of it",
    async (when, code, text) => {
      const request = makeRequest({
        id: "saved",
        headers: [row("Accept", "*/*")],
        [when === "pre" ? "preRequestScript" : "postResponseScript"]: `req.body = "changed"; ${code}`,
      });
      const h = sendHarness({ request });
      await sendRequest(h.deps);
      expect(h.state.response).toMatchObject({ status: 500, error: text });
      expect(h.state.request).toBe(request);
      expect(h.project("p1").history).toEqual([]);
      expect(h.invoke).toHaveBeenCalledTimes(when === "pre" ? 0 : 1);
    },
  );

  it("answers the demo host with the canned reply after 600 ms, without the network", async () => {
    const h = sendHarness({
      request: makeRequest({
        url: "https://DemoHost.INVALID/deploy",
        postResponseScript: 'env.set("region", JSON.parse(res.body).region)',
      }),
    });
    await sendRequest(h.deps);
    expect(h.invoke).not.toHaveBeenCalled();
    expect(h.sleep).toHaveBeenCalledWith(600);
    expect(h.state.response).toEqual(cannedReply());
    expect(h.state.response).toMatchObject({ status: 200, time: "14ms", size: "0.45 KB" });
    expect(h.project("p1").history[0].response).toEqual(cannedReply());
    expect([...h.project("p1").environments.get("Dev")!]).toEqual([["region", "fra1"]]);
  });

  it.each([
    ["in the path", "https://api.test/demohost.invalid"],
    ["in the query", "https://api.test/?next=demohost.invalid"],
    ["as a user name", "https://demohost.invalid@api.test/"],
    ["as part of a longer host", "https://demohost.invalid.api.test/"],
  ])("sends a request that names the demo host only %s", async (_name, url) => {
    const h = sendHarness({ request: makeRequest({ url }) });
    await sendRequest(h.deps);
    expect(h.invoke).toHaveBeenCalledTimes(1);
    expect(h.sleep).not.toHaveBeenCalled();
  });

  it("runs no worker for empty or comment-only scripts", async () => {
    const runScript = vi.fn();
    const h = sendHarness({
      request: makeRequest({ preRequestScript: "// Pre-request script\n", postResponseScript: "" }),
    });
    await sendRequest({ ...h.deps, runScript });
    expect(runScript).not.toHaveBeenCalled();
    expect(h.project("p1").history).toHaveLength(1);
  });
});
