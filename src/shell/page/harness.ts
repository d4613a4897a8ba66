// Runs the shell's page scripts in a frame of their own, against message
// handlers that answer only when a test tells them to, as the engine's
// reply-capable handlers answer when the native side replies.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Worker as Thread } from "node:worker_threads";
import type { Bridge } from "./types";

export function script(name: string): string {
  return readFileSync(join(import.meta.dirname, name), "utf8");
}

// A bridge script as the shell runs it (shell/bridge.cpp): its file, whose
// function is then called with what the shell gives it.
function runScriptFunction(name: string, functionName: string, args: string[]): string {
  return `(() => {\n${script(name)}\n${functionName}(${args.join(", ")});\n})();\n`;
}

export const bridgeWorldScript = () =>
  runScriptFunction("bridge_world.js", "bridgeWorld", [script("bridge_protocol.json")]);
export const bridgePageScript = () =>
  runScriptFunction("bridge_page.js", "bridgePage", [
    script("bridge_protocol.json"),
    JSON.stringify(script("joiner_worker.js")),
  ]);

export interface Message {
  text: string;
  resolve(answer: unknown): void;
  reject(reason: unknown): void;
}

export class Handler {
  readonly messages: Message[] = [];
  postMessage = (text: string) =>
    new Promise((resolve, reject) => {
      this.messages.push({ text, resolve, reject });
    });
  texts(): string[] {
    return this.messages.map((m) => m.text);
  }
  // The message at `index`, once the script has posted it.
  async take(index: number): Promise<Message> {
    await vi.waitFor(() => expect(this.messages.length).toBeGreaterThan(index));
    return this.messages[index];
  }
}

export interface PageWindow {
  eval(source: string): unknown;
  document: Document;
  console: Console;
  URL: { createObjectURL?: (blob: Blob) => string };
  Worker?: unknown;
  addEventListener: Window["addEventListener"];
  MouseEvent: typeof MouseEvent;
  CustomEvent: typeof CustomEvent;
  webkit?: { messageHandlers: Record<string, Handler> };
  __QUORVELL__: Bridge;
  __quorvellEmit(id: number, event: string, payload: string): void;
  alert(message?: unknown): unknown;
  confirm(message?: unknown): unknown;
}

export interface Page {
  window: PageWindow;
  bridge: Bridge;
  call: Handler;
  piece: Handler;
  part: Handler;
  // Every reply the isolated world handed to the page, as it went.
  replies: string[];
  // Workers the page started and has not ended.
  liveWorkers(): number;
}

export type Workers = "none" | "threads" | "broken";

const frames: HTMLIFrameElement[] = [];
const threads: Thread[] = [];

// The frames and threads a test opened end with it.
afterEach(async () => {
  await Promise.all(threads.splice(0).map((t) => t.terminate()));
  for (const frame of frames.splice(0)) frame.remove();
});

// A worker's text (the joiner's) runs in a real thread; these lines give it
// the worker globals it uses.
const THREAD_PRELUDE =
  'const { parentPort } = require("node:worker_threads");\n' +
  "globalThis.postMessage = (data) => parentPort.postMessage(data);\n" +
  'parentPort.on("message", (data) => globalThis.onmessage({ data }));\n';

// Gives the frame Worker and blob addresses: "threads" runs each worker in a
// thread, "broken" makes every worker fail to load, as a refused script does.
function installWorkers(win: PageWindow, kind: Workers, live: Set<object>) {
  const blobs = new Map<string, Blob>();
  win.URL.createObjectURL = (blob: Blob) => {
    const url = `blob:quorvell-test/${blobs.size}`;
    blobs.set(url, blob);
    return url;
  };
  win.Worker = class {
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror: ((event: unknown) => void) | null = null;
    #thread: Thread | null = null;
    #waiting: unknown[] = [];
    #ended = false;
    constructor(url: string) {
      live.add(this);
      const blob = kind === "threads" ? blobs.get(url) : undefined;
      if (!blob) {
        setTimeout(() => this.onerror?.({ type: "error" }));
        return;
      }
      void blob.text().then((source) => {
        if (this.#ended) return;
        const thread = new Thread(THREAD_PRELUDE + source, { eval: true });
        threads.push(thread);
        thread.on("message", (data) => this.onmessage?.({ data }));
        thread.on("error", (error) => this.onerror?.(error));
        this.#thread = thread;
        for (const data of this.#waiting.splice(0)) thread.postMessage(data);
      });
    }
    postMessage(data: unknown) {
      if (this.#thread) this.#thread.postMessage(data);
      else this.#waiting.push(data);
    }
    terminate() {
      this.#ended = true;
      live.delete(this);
      void this.#thread?.terminate();
    }
  };
}

// A fresh page with the bridge's two scripts, then the given plug-in scripts.
export function openPage(options: { workers?: Workers; scripts?: string[] } = {}): Page {
  const frame = document.createElement("iframe");
  document.body.append(frame);
  frames.push(frame);
  const win = frame.contentWindow as unknown as PageWindow;
  const call = new Handler();
  const piece = new Handler();
  const part = new Handler();
  win.webkit = { messageHandlers: { quorvell: call, quorvellPiece: piece, quorvellCallPart: part } };
  const live = new Set<object>();
  if (options.workers && options.workers !== "none") installWorkers(win, options.workers, live);
  const replies: string[] = [];
  win.document.addEventListener("quorvell:reply", (event) => replies.push((event as CustomEvent).detail));
  win.eval(bridgeWorldScript());
  win.eval(bridgePageScript());
  for (const name of options.scripts ?? []) win.eval(script(name));
  return { window: win, bridge: win.__QUORVELL__, call, piece, part, replies, liveWorkers: () => live.size };
}
