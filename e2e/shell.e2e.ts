// The shell in the real engine: the page, the bridge, storage and security.
import http from "node:http";
import { describe, expect, it } from "vitest";
import { setUpProgram } from "./page";
import { INVOKE, type Session } from "./webdriver";

let session: Session;

setUpProgram("shell", {}, (started) => (session = started.page.session));

type Settled = { ok: boolean; value?: unknown; error?: unknown; type?: string; rest?: unknown };

describe("the program's page", () => {
  it("is the embedded page with its title, in a secure context", async () => {
    expect(await session.title()).toBe("Quorvell | API Client");
    expect(await session.url()).toBe("app://localhost/index.html");
    const secure = await session.execute<{ secure: boolean; subtle: string }>(
      "return { secure: window.isSecureContext, subtle: typeof crypto.subtle?.generateKey };",
    );
    expect(secure).toEqual({ secure: true, subtle: "function" });
  });

  it("answers a missing script as not found and an unknown route with the page", async () => {
    const statuses = await session.executeAsync<number[]>(`
      const done = arguments[0];
      Promise.all(["/assets/missing.js", "/some/route"].map((p) => fetch(p).then((r) => r.status)))
        .then(done, (e) => done(String(e)));`);
    expect(statuses).toEqual([404, 200]);
  });

  // The code editor parses long documents in idle time; without idle
  // callbacks it parses in long timer slices that stall the window.
  it("has idle callbacks whose deadline ends within a frame's idle period", async () => {
    const idle = await session.executeAsync<{ type: string; remaining: number }>(`
      const done = arguments[0];
      if (typeof requestIdleCallback !== "function") done({ type: typeof requestIdleCallback, remaining: -1 });
      else requestIdleCallback((deadline) => done({ type: "function", remaining: deadline.timeRemaining() }));`);
    expect(idle.type).toBe("function");
    expect(idle.remaining).toBeGreaterThanOrEqual(0);
    expect(idle.remaining).toBeLessThanOrEqual(50);
  });
});

describe("the bridge", () => {
  it("refuses an unknown command with its name", async () => {
    const answer = await session.executeAsync<Settled>(INVOKE, ["no_such_command", {}]);
    expect(answer).toEqual({ ok: false, error: "Command no_such_command not found", type: "string" });
  });

  it("rejects a malformed argument of a known command with the argument message", async () => {
    const answer = await session.executeAsync<Settled>(INVOKE, ["verify_user", { mail: "x" }]);
    expect(answer.ok).toBe(false);
    expect(answer.error).toBe(
      "invalid args `email` for command `verify_user`: command verify_user missing required key email",
    );
  });

  it("carries handle_api_request to a server on 127.0.0.1 and back", async () => {
    const server = http.createServer((req, res) => {
      res.setHeader("content-type", "application/json");
      res.setHeader("x-seen-method", req.method ?? "");
      res.end(JSON.stringify({ hello: "bridge" }));
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    const { port } = server.address() as { port: number };
    try {
      const answer = await session.executeAsync<Settled>(INVOKE, [
        "handle_api_request",
        { req: { method: "POST", url: `http://127.0.0.1:${port}/echo`, headers: {}, body: "{}" } },
      ]);
      expect(answer.ok, JSON.stringify(answer)).toBe(true);
      const response = answer.value as Record<string, unknown>;
      expect(response.status).toBe(200);
      expect(JSON.parse(response.body as string)).toEqual({ hello: "bridge" });
      expect((response.headers as Record<string, string>)["x-seen-method"]).toBe("POST");
      expect(response.time).toMatch(/^\d+ms$/);
      expect(response.size).toMatch(/^\d+\.\d\d KB$/);
    } finally {
      server.close();
    }
  });

  it("carries large answers in pieces, text across the cuts intact, several at once", async () => {
    // Multi-byte characters at every offset, so some fall on the cuts between
    // pieces, and pieces of ASCII only, which the engine reads another way.
    const bodies = ["aé€😀".repeat(300_000), "z€".repeat(700_000), '{"ascii": "only"}, '.repeat(150_000)];
    const server = http.createServer((req, res) => {
      res.setHeader("content-type", "text/plain; charset=utf-8");
      res.end(bodies[Number(req.url!.slice(1))]);
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    const { port } = server.address() as { port: number };
    try {
      const answers = await session.executeAsync<Settled[]>(
        `const [urls, done] = arguments;
        Promise.all(urls.map((url) => window.__QUORVELL__.invoke("handle_api_request", { req: { method: "GET", url, headers: {}, body: null } })
          .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }))))
          .then((all) => done(all.map((a) => a.ok ? { ok: true, value: a.value.body, rest: [a.value.status, a.value.headers["content-type"], Object.keys(a.value)] } : a)));`,
        [bodies.map((_, i) => `http://127.0.0.1:${port}/${i}`)],
      );
      expect(answers.map((a) => a.ok)).toEqual([true, true, true]);
      for (const [i, body] of bodies.entries()) expect(answers[i]!.value === body).toBe(true);
      // The rest of each answer is there too, its members in their order.
      for (const answer of answers)
        expect(answer.rest).toEqual([200, "text/plain; charset=utf-8", ["status", "body", "headers", "time", "size"]]);
    } finally {
      server.close();
    }
  });

  it("carries long calls in parts, text across the cuts intact, several at once", async () => {
    // Characters beyond the basic plane at every offset, so some fall on the cuts between parts.
    const bodies = ["aé€😀".repeat(100_000), "z😀".repeat(200_000)];
    const received: string[] = [];
    const server = http.createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (c: Buffer) => chunks.push(c));
      req.on("end", () => {
        received[Number(req.url!.slice(1))] = Buffer.concat(chunks).toString("utf8");
        res.end("ok");
      });
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    const { port } = server.address() as { port: number };
    try {
      const answers = await session.executeAsync<Settled[]>(
        `const [port, bodies, done] = arguments;
        const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }));
        const post = (body, i) => window.__QUORVELL__.invoke("handle_api_request",
          { req: { method: "POST", url: "http://127.0.0.1:" + port + "/" + i, headers: {}, body } }).then((a) => a.body);
        Promise.all([...bodies.map((b, i) => settle(post(b, i))),
          settle(window.__QUORVELL__.invoke("nope", { text: bodies[0] })),
          settle(window.__QUORVELL__.invoke("plugin:app|version", {}).then((v) => typeof v))]).then(done);`,
        [port, bodies],
      );
      expect(answers).toEqual([
        { ok: true, value: "ok" },
        { ok: true, value: "ok" },
        { ok: false, error: "Command nope not found" },
        { ok: true, value: "string" },
      ]);
      expect(received[0] === bodies[0]).toBe(true);
      expect(received[1] === bodies[1]).toBe(true);
    } finally {
      server.close();
    }
  });

  it("cannot be reached from a frame inside the page", async () => {
    const seen = await session.executeAsync<Record<string, string>>(`
      const done = arguments[0];
      const results = {};
      const frames = {
        sandboxed: Object.assign(document.createElement("iframe"), { sandbox: "allow-scripts" }),
        sameOrigin: document.createElement("iframe"),
      };
      const probe = "<script>parent.postMessage({ name: window.name, bridge: typeof window.__QUORVELL__, " +
        "handlers: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvell), " +
        "parentBridge: (() => { try { return typeof parent.__QUORVELL__; } catch (e) { return 'blocked'; } })() }, '*');<\\/script>";
      window.addEventListener("message", (e) => {
        results[e.data.name] = e.data.bridge + "/" + e.data.handlers + "/" + e.data.parentBridge;
        if (Object.keys(results).length === 2) done(results);
      });
      for (const [name, frame] of Object.entries(frames)) {
        frame.name = name;
        frame.srcdoc = probe;
        document.body.appendChild(frame);
      }`);
    // No frame gets the page's global or the message handler; the sandboxed
    // one cannot even look at its parent.
    expect(seen.sandboxed).toBe("undefined/undefined/blocked");
    expect(seen.sameOrigin.split("/").slice(0, 2)).toEqual(["undefined", "undefined"]);
  });
});

describe("the bridge's boundary", () => {
  // Posts a message text as the page's global would, bypassing its encoding,
  // and gives back the raw reply: "1" and the answer, or "0" and the error.
  const RAW_CALL = `
    const [id, text, done] = arguments;
    const heard = (event) => {
      if (typeof event.detail !== "string" || !event.detail.startsWith(id + ":")) return;
      document.removeEventListener("quorvell:reply", heard);
      done(event.detail.slice(String(id).length + 1));
    };
    document.addEventListener("quorvell:reply", heard);
    document.dispatchEvent(new CustomEvent("quorvell:call", { detail: id + ":" + text }));`;

  const stillAnswers = async () => {
    const answer = await session.executeAsync<Settled>(INVOKE, ["plugin:app|version", {}]);
    expect(answer.ok, JSON.stringify(answer)).toBe(true);
    expect(answer.value).toMatch(/^\d+\.\d+\.\d+/);
  };

  it("answers a message box of a kind that is not a text with the argument message", async () => {
    const answer = await session.executeAsync<Settled>(INVOKE, [
      "plugin:dialog|message",
      { message: "never shown", kind: 5 },
    ]);
    expect(answer).toEqual({
      ok: false,
      error: "invalid args `kind` for command `plugin:dialog|message`: invalid type: integer `5`, expected a string",
      type: "string",
    });
    await stillAnswers();
  });

  const nested = (levels: number) => "[".repeat(levels) + "]".repeat(levels);
  const kindOf = (kind: string) => `{"cmd":"plugin:dialog|message","args":{"message":"x","kind":${kind}}}`;

  it.each([
    ["200,000 levels deep", kindOf(nested(200_000)), "0the message is nested more than 512 levels deep"],
    ["unclosed, 200,000 levels deep", kindOf("{".repeat(200_000)), "0the message is nested more than 512 levels deep"],
    [
      "500 levels deep, within the limit",
      kindOf(nested(500)),
      "0invalid args `kind` for command `plugin:dialog|message`: invalid type: sequence, expected a string",
    ],
  ])("answers a message %s and goes on answering", async (_, text, reply) => {
    expect(await session.executeAsync<string>(RAW_CALL, [900_001, text])).toBe(reply);
    await stillAnswers();
  });

  it("refuses a deeply nested argument of the page's own call", async () => {
    // The page cannot even encode it; whichever side refuses it, the program goes on.
    const answer = await session.executeAsync<Settled>(
      `const [levels, done] = arguments;
      let kind = 0;
      for (let i = 0; i < levels; i++) kind = [kind];
      window.__QUORVELL__.invoke("plugin:dialog|message", { message: "x", kind }).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error: String(error) }));`,
      [200_000],
    );
    expect(answer.ok).toBe(false);
    await stillAnswers();
  });
});
