import type { Request } from "../../store/records";
import { readRealmMessage } from "./realmMessages";
import source from "./script-realm.js?raw";
import { isolatedWorkerFactory, type WorkerFactory, type WorkerLike } from "./workerHost";

export const SCRIPT_REALM_SOURCE = source;

// Long enough for any assertion or extraction on a large reply, short enough
// that a runaway loop is reported before the user takes the program for hung.
export const SCRIPT_TIME_LIMIT_MS = 5000;

// How long a worker may take to start, apart from the script's own limit.
export const WORKER_START_LIMIT_MS = 10_000;

/** One run of a user script: its text and what it is given. */
export interface ScriptRun {
  code: string;
  variables: ReadonlyMap<string, unknown>;
  req: Request;
  res: unknown;
  /** Called for each env.set call, in call order, while the script runs. */
  onSet(name: string, value: unknown): void;
}

/** The request and reply as the script left them. */
export interface ScriptResult {
  req: Request;
  res: unknown;
}

export type ScriptRunner = (run: ScriptRun) => Promise<ScriptResult>;

/** A script that failed: its text as shown, and the request as it left it. */
export class ScriptFailure extends Error {
  readonly text: string;
  readonly req: Request | undefined;

  constructor(text: string, req?: Request) {
    super(text);
    this.name = "ScriptFailure";
    this.text = text;
    this.req = req;
  }
}

export interface ScriptRunnerOptions {
  createWorker?: WorkerFactory | null;
  timeLimitMs?: number;
  startLimitMs?: number;
}

function timeLimitText(limitMs: number): string {
  return `Error: Script timed out (${limitMs / 1000}s limit exceeded)`;
}

/** Runs each script in a fresh worker, stopped when it exceeds the limit. */
export function createScriptRunner(options: ScriptRunnerOptions = {}): ScriptRunner {
  const createWorker =
    options.createWorker === undefined ? isolatedWorkerFactory(SCRIPT_REALM_SOURCE) : options.createWorker;
  const limitMs = options.timeLimitMs ?? SCRIPT_TIME_LIMIT_MS;
  const startLimitMs = options.startLimitMs ?? WORKER_START_LIMIT_MS;

  return (run) =>
    new Promise<ScriptResult>((resolve, reject) => {
      if (createWorker === null) {
        reject(new ScriptFailure("Error: Scripts cannot run here: this engine has no workers"));
        return;
      }
      let worker: WorkerLike | undefined;
      let settled = false;
      let started = false;
      const settle = (outcome: () => void) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        worker?.terminate();
        outcome();
      };
      const failAfter = (ms: number, text: string) =>
        setTimeout(() => settle(() => reject(new ScriptFailure(text))), ms);
      let timer = failAfter(startLimitMs, "Error: The script's worker did not start");
      try {
        worker = createWorker();
        worker.onmessage = (event) => {
          if (settled) return;
          // The script can post messages of its own: one that cannot be used
          // ends the run, and nothing of it is applied.
          const read = readRealmMessage(event.data);
          if (!read.ok) {
            settle(() => reject(new ScriptFailure(read.text)));
            return;
          }
          const message = read.message;
          if (message.type === "start") {
            // Only the realm starts the clock; a second start would let a
            // script run past its limit.
            if (started) {
              const text = "Error: The script sent a message that is not understood (a second start)";
              settle(() => reject(new ScriptFailure(text)));
              return;
            }
            started = true;
            clearTimeout(timer);
            timer = failAfter(limitMs, timeLimitText(limitMs));
          } else if (message.type === "set") {
            run.onSet(message.name, message.value);
          } else if (message.error === null && message.req !== null) {
            const { req, res } = message;
            settle(() => resolve({ req, res }));
          } else {
            const failure = new ScriptFailure(message.error ?? "Error", message.req ?? undefined);
            settle(() => reject(failure));
          }
        };
        worker.onerror = (event) =>
          settle(() => reject(new ScriptFailure(`Error: ${event.message ?? "the script could not be run"}`)));
        worker.postMessage({ code: run.code, vars: [...run.variables], req: run.req, res: run.res });
      } catch (error) {
        settle(() => reject(new ScriptFailure(String(error))));
      }
    });
}

const LINE_END = /[\n\r\u2028\u2029]/;
const SPACE = /\s/;

/**
 * True for a script of nothing but white space and comments, such as the
 * default one: it cannot do anything, so no worker is started for it.
 */
export function isInertScript(code: string): boolean {
  let at = 0;
  while (at < code.length) {
    if (SPACE.test(code[at])) {
      at++;
    } else if (code.startsWith("//", at)) {
      at += 2;
      while (at < code.length && !LINE_END.test(code[at])) at++;
    } else if (code.startsWith("/*", at)) {
      const end = code.indexOf("*/", at + 2);
      if (end < 0) return false;
      at = end + 2;
    } else {
      return false;
    }
  }
  return true;
}
