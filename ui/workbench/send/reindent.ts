import source from "./reindent-json.js?raw";
import { blobWorkerFactory, type WorkerFactory, type WorkerLike } from "./workerHost";

/** The worker's script: the re-indenter and a handler answering [id, text] with [id, text]. */
export const REINDENT_WORKER_SOURCE = `${source}
self.onmessage = function (event) {
  var id = event.data[0];
  var text = event.data[1];
  try { text = reindentJson(text); } catch (tooLong) {}
  self.postMessage([id, text]);
};
`;

const layOut = new Function(`${source}\nreturn reindentJson;`)() as (text: string) => string;

/**
 * Re-indents JSON text by two spaces without losing anything: numbers keep
 * every digit, members keep their order and duplicates. Anything that is not
 * one JSON value comes back unchanged, and so does a value nested so deeply
 * that indenting it would blow it up beyond reason.
 */
export function reindentJson(text: string): string {
  try {
    return layOut(text);
  } catch {
    return text;
  }
}

// Bodies from this size on are re-indented off the page's thread, where a
// long pass cannot hold up drawing.
export const WORKER_THRESHOLD = 1 << 20;

// A body of the usual shape, long enough that the engine compiles the pass
// to fast code before the first large answer needs it.
const warmUpBody = () =>
  JSON.stringify(
    Array.from({ length: 2000 }, (_, i) => ({
      id: i,
      name: `item ${i}`,
      price: i / 7,
      on: i % 2 === 0,
      tags: ["a"],
      none: null,
    })),
  );

export interface ReindenterOptions {
  createWorker?: WorkerFactory | null;
  workerThreshold?: number;
}

export type Reindenter = (body: string) => Promise<string>;

export interface WorkerReindenter extends Reindenter {
  /** Starts the worker ahead of the first large body, and warms it up. */
  prepare(): void;
}

/**
 * Re-indents large bodies in one worker that lives as long as the page, so
 * that a body does not wait for a worker to start nor for the engine to
 * compile the pass again.
 */
export function createReindenter(options: ReindenterOptions = {}): WorkerReindenter {
  const createWorker =
    options.createWorker === undefined ? blobWorkerFactory(REINDENT_WORKER_SOURCE) : options.createWorker;
  const threshold = options.workerThreshold ?? WORKER_THRESHOLD;
  const waiting = new Map<number, { body: string; resolve: (text: string) => void }>();
  let worker: WorkerLike | null = null;
  let nextId = 1;

  // A worker that cannot run leaves its bodies to the page itself; the next
  // large body starts another.
  const dropWorker = () => {
    worker?.terminate();
    worker = null;
    for (const [id, entry] of waiting) {
      waiting.delete(id);
      entry.resolve(reindentJson(entry.body));
    }
  };

  const startWorker = (): WorkerLike | null => {
    if (worker || createWorker === null) return worker;
    try {
      worker = createWorker();
    } catch {
      return null;
    }
    worker.onmessage = (event) => {
      const [id, text] = Array.isArray(event.data) ? event.data : [];
      const entry = waiting.get(id);
      if (!entry) return;
      waiting.delete(id);
      entry.resolve(typeof text === "string" ? text : reindentJson(entry.body));
    };
    worker.onerror = dropWorker;
    return worker;
  };

  const post = (body: string, resolve: (text: string) => void) => {
    const running = startWorker();
    if (!running) {
      resolve(reindentJson(body));
      return;
    }
    const id = nextId++;
    waiting.set(id, { body, resolve });
    try {
      running.postMessage([id, body]);
    } catch {
      waiting.delete(id);
      resolve(reindentJson(body));
    }
  };

  const reindent: Reindenter = (body) => {
    if (body.length < threshold || createWorker === null) return Promise.resolve(reindentJson(body));
    return new Promise<string>((resolve) => post(body, resolve));
  };
  return Object.assign(reindent, {
    prepare: () => {
      if (createWorker !== null && !worker) post(warmUpBody(), () => {});
    },
  });
}
