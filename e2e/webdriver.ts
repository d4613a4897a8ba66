// A small WebDriver client over fetch, for WebKitWebDriver driving the real
// program. Only the endpoints the tests use.
import { spawn, type ChildProcess } from "node:child_process";
import net from "node:net";

export class WebDriverError extends Error {}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as net.AddressInfo;
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

export class Driver {
  private constructor(
    private readonly process: ChildProcess,
    readonly base: string,
  ) {}

  static async start(): Promise<Driver> {
    const port = await freePort();
    const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      stdio: ["ignore", "inherit", "inherit"],
    });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    for (let i = 0; i < 200; i++) {
      try {
        const res = await fetch(`${driver.base}/status`);
        if (res.ok) return driver;
      } catch {
        // not listening yet
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    child.kill();
    throw new WebDriverError("WebKitWebDriver did not start");
  }

  async request<T = unknown>(method: string, path: string, body?: unknown): Promise<T> {
    const res = await fetch(`${this.base}${path}`, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await res.json()) as { value: T };
    if (!res.ok) {
      const failure = json.value as { error?: string; message?: string } | null;
      throw new WebDriverError(`${method} ${path}: ${failure?.error}: ${failure?.message}`);
    }
    return json.value;
  }

  // The driver starts the binary with "--automation" in front of `args`.
  async newSession(binary: string, args: string[] = []): Promise<Session> {
    const value = await this.request<{ sessionId: string }>("POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } },
      },
    });
    return new Session(this, value.sessionId);
  }

  stop(): void {
    this.process.kill();
  }
}

export class Session {
  constructor(
    private readonly driver: Driver,
    readonly id: string,
  ) {}

  private call<T = unknown>(method: string, path: string, body?: unknown) {
    return this.driver.request<T>(method, `/session/${this.id}${path}`, body);
  }

  title(): Promise<string> {
    return this.call<string>("GET", "/title");
  }

  url(): Promise<string> {
    return this.call<string>("GET", "/url");
  }

  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", "/execute/sync", { script, args });
  }

  // The script's last argument is the callback that ends it.
  executeAsync<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", "/execute/async", { script, args });
  }

  async setScriptTimeout(ms: number): Promise<void> {
    await this.call("POST", "/timeouts", { script: ms });
  }

  // Waits until the script returns a truthy value, for at most `limitMs`: a
  // bound on a hang, not on slowness, since a busy machine may take long.
  async waitFor<T>(script: string, limitMs = 30_000): Promise<T> {
    const deadline = Date.now() + limitMs;
    do {
      const value = await this.execute<T>(script);
      if (value) return value;
      await new Promise((r) => setTimeout(r, 50));
    } while (Date.now() < deadline);
    throw new WebDriverError(`condition never held: ${script}`);
  }

  async delete(): Promise<void> {
    await this.call("DELETE", "");
  }
}

// Runs one page call through the bridge and reports how it settled.
export const INVOKE = `
  const [cmd, args, done] = arguments;
  window.__QUORVELL__.invoke(cmd, args).then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error, type: typeof error }));
`;
