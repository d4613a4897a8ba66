import protocol from "./bridge_protocol.json";
import { bridgePageScript, openPage, type Workers } from "./harness";

// The length the isolated world cuts long calls at.
const PART = protocol.callPartUnits;

describe("a call across the bridge", () => {
  it("goes to the native side as its message and resolves with the parsed answer", async () => {
    const page = openPage();
    const withArgs = page.bridge.invoke("plugin:app|version", { label: "main" });
    const withoutArgs = page.bridge.invoke("plugin:app|name");
    (await page.call.take(0)).resolve('{"version":"0.1.0","tags":["é","😀"]}');
    (await page.call.take(1)).resolve("null");
    await expect(withArgs).resolves.toEqual({ version: "0.1.0", tags: ["é", "😀"] });
    await expect(withoutArgs).resolves.toBeNull();
    expect(page.call.texts()).toEqual([
      '{"cmd":"plugin:app|version","args":{"label":"main"}}',
      '{"cmd":"plugin:app|name","args":{}}',
    ]);
  });

  it("hands each answer to its own caller when they come back in another order", async () => {
    const page = openPage();
    const calls = [0, 1, 2].map((n) => page.bridge.invoke("echo", { n }));
    await page.call.take(2);
    for (const n of [2, 0, 1]) page.call.messages[n].resolve(String(n));
    await expect(Promise.all(calls)).resolves.toEqual([0, 1, 2]);
  });

  it.each([
    [
      "an error, as its message",
      new Error("Invalid args `url` for command `open_url`"),
      "Invalid args `url` for command `open_url`",
    ],
    ["a plain text", "Not allowed to open url file:///", "Not allowed to open url file:///"],
  ])("is refused with the plain message when the native side rejects with %s", async (_label, reason, text) => {
    const page = openPage();
    const call = page.bridge.invoke("plugin:opener|open_url", { url: "file:///" });
    (await page.call.take(0)).reject(reason);
    await expect(call).rejects.toBe(text);
  });

  it("is refused with a text, and never sent, when it cannot be put into a message", async () => {
    const page = openPage();
    await expect(page.bridge.invoke(42 as unknown as string)).rejects.toBe("the command name must be a text");
    await expect(page.bridge.invoke("x", { n: 1n })).rejects.toMatch(/^TypeError: .*BigInt/);
    expect(page.call.messages).toEqual([]);
  });

  it("is refused with the parser's text when the answer is not JSON", async () => {
    const page = openPage();
    const call = page.bridge.invoke("x");
    (await page.call.take(0)).resolve("{not json");
    await expect(call).rejects.toMatch(/^SyntaxError: /);
  });

  it("reaches the native side only from a well-formed request of the page", async () => {
    const page = openPage();
    for (const detail of ["x:{}", ":{}", "12", "1a:{}", 7, null]) {
      page.window.document.dispatchEvent(new page.window.CustomEvent("quorvell:call", { detail }));
    }
    const call = page.bridge.invoke("x");
    (await page.call.take(0)).resolve("1");
    await expect(call).resolves.toBe(1);
    expect(page.call.texts()).toEqual(['{"cmd":"x","args":{}}']);
  });
});

describe("a long call", () => {
  // The message's text up to the start of the listed text, which stays
  // inside the call.
  const HEAD = '{"cmd":"save","args":{"lines":["';

  it("goes in parts, each after the last was taken, never cutting a character in two", async () => {
    const page = openPage();
    // A character beyond the basic plane straddles the first cut.
    const text = "a".repeat(PART - 1 - HEAD.length) + "😀" + "b".repeat(PART + 10);
    const message = JSON.stringify({ cmd: "save", args: { lines: [text] } });
    const call = page.bridge.invoke("save", { lines: [text] });

    const first = await page.part.take(0);
    expect(first.text).toBe("0:0" + message.slice(0, PART - 1));
    // Other calls are served while the long one waits for its next part.
    const short = page.bridge.invoke("plugin:app|version");
    (await page.call.take(0)).resolve('"0.1.0"');
    await expect(short).resolves.toBe("0.1.0");
    expect(page.part.messages).toHaveLength(1);

    first.resolve(7);
    const second = await page.part.take(1);
    expect(second.text).toBe("7:0" + message.slice(PART - 1, 2 * PART - 1));
    second.resolve(7);
    const last = await page.part.take(2);
    expect(last.text).toBe("7:1" + message.slice(2 * PART - 1));
    last.resolve('{"saved":true}');
    await expect(call).resolves.toEqual({ saved: true });
    expect(page.call.texts()).toEqual(['{"cmd":"plugin:app|version","args":{}}']);
  });

  it("goes in one message up to the part's length", async () => {
    const page = openPage();
    const text = "a".repeat(PART - HEAD.length - 4);
    const call = page.bridge.invoke("save", { lines: [text] });
    const message = await page.call.take(0);
    expect(message.text).toHaveLength(PART);
    message.resolve("true");
    await expect(call).resolves.toBe(true);
    expect(page.part.messages).toEqual([]);
  });

  it("is refused with the message of a part the native side rejects, sending no more", async () => {
    const page = openPage();
    const call = page.bridge.invoke("save", { text: "a".repeat(3 * PART) });
    (await page.part.take(0)).resolve(3);
    (await page.part.take(1)).reject(new Error("no such call in parts"));
    await expect(call).rejects.toBe("no such call in parts");
    expect(page.part.messages).toHaveLength(2);
  });
});

describe("a call with a long text", () => {
  const LONG = protocol.callTextApartUnits;

  // The whole text of a call that goes in parts, each answered as taken.
  const partsOf = async (page: ReturnType<typeof openPage>) => {
    let text = "";
    for (let n = 0; ; n++) {
      const part = await page.part.take(n);
      text += part.text.slice(part.text.indexOf(":") + 2);
      if (part.text[part.text.indexOf(":") + 1] === protocol.callPart.last) {
        part.resolve('"sent"');
        return text;
      }
      part.resolve(5);
    }
  };

  it("sends it after the call as it is, with an empty text in its place", async () => {
    const page = openPage();
    const body = '{"a":"x\\"}\n\u0000é😀'.repeat(LONG / 8);
    const req = Object.freeze({ method: "POST", url: "http://h/", headers: { "Content-Type": "x" }, body });
    const call = page.bridge.invoke("handle_api_request", { req });
    const emptied = JSON.stringify({ cmd: "handle_api_request", args: { req: { ...req, body: "" } } });
    expect(await partsOf(page)).toBe("\n" + '["req","body"]' + "\n" + emptied + "\n" + body);
    await expect(call).resolves.toBe("sent");
    expect(req.body).toBe(body);
  });

  it("sends a long argument of its own after the call too", async () => {
    const page = openPage();
    const text = "t".repeat(LONG + 1);
    const call = page.bridge.invoke("save", { name: "n", text });
    expect(await partsOf(page)).toBe('\n["text"]\n{"cmd":"save","args":{"name":"n","text":""}}\n' + text);
    await expect(call).resolves.toBe("sent");
  });

  it.each([
    ["no longer than the limit", { req: { body: "a".repeat(LONG) } }],
    ["with half a character beyond the basic plane", { req: { body: "a".repeat(LONG) + "\ud83d" } }],
    ["deeper in", { req: { parts: { body: "a".repeat(LONG + 1) } } }],
    ["in a list", { req: { bodies: ["a".repeat(LONG + 1)] } }],
  ])("keeps a text %s inside the call", async (_label, args) => {
    const page = openPage();
    const call = page.bridge.invoke("x", args);
    expect(await partsOf(page)).toBe(JSON.stringify({ cmd: "x", args }));
    await expect(call).resolves.toBe("sent");
  });
});

describe("a large answer", () => {
  // The answer's text in three pieces, one cut inside a text value.
  const PIECES = ['{"items":[1,2', ',3],"name":"r', 'ésumé 😀"}'];
  const VALUE = { items: [1, 2, 3], name: "résumé 😀" };
  const kinds: Workers[] = ["threads", "none"];

  async function largeCall(workers: Workers) {
    const page = openPage({ workers });
    const call = page.bridge.invoke("handle_api_request");
    (await page.call.take(0)).resolve({ answer: 9, pieces: PIECES.length });
    await page.piece.take(1);
    return { page, call };
  }

  describe.each(kinds)("with workers: %s", (kind) => {
    it.each([
      ["in order", [0, 1, 2]],
      ["the second before the first", [1, 0, 2]],
      ["the first last", [1, 2, 0]],
    ])("is asked for two pieces at a time and read whole when they come %s", async (_label, order) => {
      const { page, call } = await largeCall(kind);
      // One more is asked for as each comes, never more than two waiting.
      expect(page.piece.texts()).toEqual(["9:0", "9:1"]);
      for (const [step, i] of order.entries()) {
        (await page.piece.take(i)).resolve(PIECES[i]);
        if (step === 0) await vi.waitFor(() => expect(page.piece.texts()).toEqual(["9:0", "9:1", "9:2"]));
      }
      await expect(call).resolves.toEqual(VALUE);
      expect(page.piece.texts()).toEqual(["9:0", "9:1", "9:2"]);
      // The page hears of the pieces in their order, whatever order they came in.
      expect(page.replies).toEqual(["1:2" + PIECES[0], "1:2" + PIECES[1], "1:1" + PIECES[2]]);
      expect(page.liveWorkers()).toBe(0);
    });

    it("is refused with the message of a piece that fails, and nothing after it reaches the page", async () => {
      const { page, call } = await largeCall(kind);
      page.piece.messages[0].resolve(PIECES[0]);
      await vi.waitFor(() => expect(page.replies).toHaveLength(1));
      (await page.piece.take(2)).reject(new Error("the answer was dropped"));
      await expect(call).rejects.toBe("the answer was dropped");
      page.piece.messages[1].resolve(PIECES[1]);
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(page.replies).toEqual(["1:2" + PIECES[0], "1:0the answer was dropped"]);

      // The next call is read as usual.
      const next = page.bridge.invoke("handle_api_request");
      (await page.call.take(1)).resolve({ answer: 10, pieces: 2 });
      (await page.piece.take(4)).resolve('"b"]');
      page.piece.messages[3].resolve('["a",');
      await expect(next).resolves.toEqual(["a", "b"]);
      expect(page.liveWorkers()).toBe(0);
    });

    it("is refused with the parser's text when the pieces do not make JSON", async () => {
      const { page, call } = await largeCall(kind);
      for (const i of PIECES.keys()) (await page.piece.take(i)).resolve(PIECES[i].replace("[", "{"));
      await expect(call).rejects.toMatch(/^SyntaxError: /);
    });
  });

  it("of one piece is read as a whole answer", async () => {
    const page = openPage({ workers: "threads" });
    const call = page.bridge.invoke("handle_api_request");
    (await page.call.take(0)).resolve({ answer: 4, pieces: 1 });
    (await page.piece.take(0)).resolve('{"ok":true}');
    await expect(call).resolves.toEqual({ ok: true });
    expect(page.replies).toEqual(['1:1{"ok":true}']);
  });

  it("is refused with a clear text when the worker that reads it fails", async () => {
    const page = openPage({ workers: "broken" });
    const call = page.bridge.invoke("handle_api_request");
    (await page.call.take(0)).resolve({ answer: 9, pieces: 2 });
    (await page.piece.take(1)).resolve("2]");
    page.piece.messages[0].resolve("[1,");
    await expect(call).rejects.toBe("the answer could not be read");
    expect(page.liveWorkers()).toBe(0);
  });

  it("is read while other calls come and go, each to its own caller", async () => {
    const page = openPage({ workers: "threads" });
    const large = page.bridge.invoke("handle_api_request");
    const small = page.bridge.invoke("plugin:app|version");
    (await page.call.take(1)).resolve('"0.1.0"');
    page.call.messages[0].resolve({ answer: 5, pieces: 2 });
    (await page.piece.take(1)).resolve("2]");
    await expect(small).resolves.toBe("0.1.0");
    page.piece.messages[0].resolve("[1,");
    await expect(large).resolves.toEqual([1, 2]);
  });
});

describe("a large answer whose long text comes apart", () => {
  // The text in pieces as they are, one cut inside a character beyond the
  // basic plane, which the native side never does, so that a join that is
  // not the plain one shows.
  const PIECES = ['{"a":"x\\', '"y é', "😀", "z"];
  const TEXT = PIECES.join("");
  const REST = '{"status":200,"body":null,"headers":{"k":"v"},"size":"1 KB"}';

  async function memberCall(rest = REST, member = "body", readLongText?: (pieces: string[]) => unknown) {
    const page = openPage({ workers: "threads" });
    const call = page.bridge.invoke("handle_api_request", {}, readLongText);
    (await page.call.take(0)).resolve({ answer: 7, pieces: PIECES.length, rest, member });
    return { page, call };
  }

  it("takes the text as it is into the member's place, without a worker", async () => {
    const { page, call } = await memberCall();
    for (const i of [1, 0, 3, 2]) (await page.piece.take(i)).resolve(PIECES[i]);
    const value = (await call) as Record<string, unknown>;
    expect(value).toEqual({ status: 200, body: TEXT, headers: { k: "v" }, size: "1 KB" });
    // The member keeps its place among the others.
    expect(Object.keys(value)).toEqual(["status", "body", "headers", "size"]);
    expect(page.replies[0]).toBe("1:3" + JSON.stringify([REST, "body"]));
    expect(page.liveWorkers()).toBe(0);
  });

  it("takes what the caller makes of the pieces into the member's place", async () => {
    const { page, call } = await memberCall(REST, "body", (pieces) => ({ pieces }));
    for (const i of [1, 0, 3, 2]) (await page.piece.take(i)).resolve(PIECES[i]);
    const value = (await call) as Record<string, unknown>;
    expect(value).toEqual({ status: 200, body: { pieces: PIECES }, headers: { k: "v" }, size: "1 KB" });
    expect(Object.keys(value)).toEqual(["status", "body", "headers", "size"]);
  });

  it("is refused with the message of a piece that fails, and the next call is read as usual", async () => {
    const { page, call } = await memberCall();
    (await page.piece.take(1)).reject(new Error("the answer was dropped"));
    await expect(call).rejects.toBe("the answer was dropped");
    const next = page.bridge.invoke("plugin:app|version");
    (await page.call.take(1)).resolve('"0.1.0"');
    await expect(next).resolves.toBe("0.1.0");
  });

  it.each([
    ["a rest that is not JSON", "{", "body", /^SyntaxError: /],
    ["a rest without the member", '{"status":200}', "body", /^the answer could not be read$/],
    ["a rest that is no object", "null", "body", /^the answer could not be read$/],
  ])("is refused for %s", async (_label, rest, member, message) => {
    const { page, call } = await memberCall(rest, member);
    for (const i of PIECES.keys()) (await page.piece.take(i)).resolve(PIECES[i]);
    await expect(call).rejects.toMatch(message);
  });

  it("sets a member of any name as a member, never the object's prototype", async () => {
    const { page, call } = await memberCall('{"__proto__":null}', "__proto__");
    for (const i of PIECES.keys()) (await page.piece.take(i)).resolve(PIECES[i]);
    const value = (await call) as object;
    expect(Object.getOwnPropertyDescriptor(value, "__proto__")?.value).toBe(TEXT);
    expect(Object.keys(value)).toEqual(["__proto__"]);
  });
});

describe("events", () => {
  it("reach the listener of their name until it stops listening", async () => {
    const page = openPage();
    const heard: unknown[] = [];
    const listening = page.bridge.listen("deeplink-auth", (payload) => heard.push(payload));
    const subscribe = await page.call.take(0);
    expect(subscribe.text).toBe('{"cmd":"plugin:event|listen","args":{"event":"deeplink-auth","handler":1}}');
    subscribe.resolve("null");
    const id = await listening;
    expect(id).toBe(1);

    page.window.__quorvellEmit(id, "deeplink-auth", JSON.stringify({ token: "t" }));
    page.window.__quorvellEmit(id, "other-event", "1");
    page.window.__quorvellEmit(id + 1, "deeplink-auth", "2");
    expect(heard).toEqual([{ token: "t" }]);

    const stopping = page.bridge.unlisten("deeplink-auth", id);
    page.window.__quorvellEmit(id, "deeplink-auth", "3");
    (await page.call.take(1)).resolve("null");
    await expect(stopping).resolves.toBeUndefined();
    expect(page.call.messages[1].text).toBe(
      '{"cmd":"plugin:event|unlisten","args":{"event":"deeplink-auth","eventId":1}}',
    );
    expect(heard).toEqual([{ token: "t" }]);
  });

  it("do not reach a listener the native side refused", async () => {
    const page = openPage();
    const heard: unknown[] = [];
    const listening = page.bridge.listen("files-dropped", (payload) => heard.push(payload));
    (await page.call.take(0)).reject(new Error("event name is not allowed"));
    await expect(listening).rejects.toBe("event name is not allowed");
    page.window.__quorvellEmit(1, "files-dropped", "[]");
    expect(heard).toEqual([]);
  });

  it("need a function to listen with", async () => {
    const page = openPage();
    await expect(page.bridge.listen("x", "not a function" as unknown as () => void)).rejects.toBe(
      "the listener must be a function",
    );
    expect(page.call.messages).toEqual([]);
  });
});

describe("the bridge global", () => {
  it("cannot be replaced, changed or set up a second time", async () => {
    const page = openPage();
    const bridge = page.bridge;
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(Object.keys(page.window)).not.toContain("__QUORVELL__");
    expect(() => {
      "use strict";
      (page.window as { __QUORVELL__: unknown }).__QUORVELL__ = {};
    }).toThrow(TypeError);
    page.window.eval(bridgePageScript());
    expect(page.window.__QUORVELL__).toBe(bridge);

    // Still one answer listener: a call is sent and settled once.
    const call = bridge.invoke("x");
    (await page.call.take(0)).resolve("1");
    await expect(call).resolves.toBe(1);
    expect(page.call.messages).toHaveLength(1);
  });
});
