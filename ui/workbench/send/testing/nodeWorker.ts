// Tests only: jsdom has no Web Worker, so the worker scripts run in a Node
// worker thread behind the same small interface. A prelude gives the script
// the worker globals it uses (self, postMessage, onmessage).
import { Worker } from "node:worker_threads";
import type { WorkerFactory, WorkerLike } from "../workerHost";

const PRELUDE = `
const { parentPort } = require("node:worker_threads");
globalThis.self = globalThis;
self.postMessage = (message, transfer) => parentPort.postMessage(message, transfer);
parentPort.on("message", (data) => { if (typeof self.onmessage === "function") self.onmessage({ data }); });
`;

export function nodeWorkerFactory(source: string): WorkerFactory & { started: () => number; running: () => number } {
  let count = 0;
  let ended = 0;
  const factory = (): WorkerLike => {
    count++;
    const thread = new Worker(PRELUDE + source, { eval: true });
    const worker: WorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage: (message, transfer) => thread.postMessage(message, transfer as never),
      terminate: () => {
        ended++;
        void thread.terminate();
      },
    };
    thread.on("message", (data: unknown) => worker.onmessage?.({ data }));
    thread.on("error", (error: Error) => worker.onerror?.({ message: error.message }));
    return worker;
  };
  return Object.assign(factory, { started: () => count, running: () => count - ended });
}
