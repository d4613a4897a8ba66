import source from "./reindent-json.js?raw";
import { blobWorkerFactory, type WorkerFactory, type WorkerLike } from "./workerHost";

/** The worker's script: the re-indenter and a handler answering one text. */
export const REINDENT_WORKER_SOURCE = `${source}
self.onmessage = function (event) {
  var text = event.data;
  try { text = reindentJson(text); } catch (tooLong) {}
  self.postMessage(text);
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

export interface ReindenterOptions {
  createWorker?: WorkerFactory | null;
  workerThreshold?: number;
}

export type Reindenter = (body: string) => Promise<string>;

export function createReindenter(options: ReindenterOptions = {}): Reindenter {
  const createWorker =
    options.createWorker === undefined ? blobWorkerFactory(REINDENT_WORKER_SOURCE) : options.createWorker;
  const threshold = options.workerThreshold ?? WORKER_THRESHOLD;
  return (body) => {
    if (body.length < threshold || createWorker === null) return Promise.resolve(reindentJson(body));
    return new Promise<string>((resolve) => {
      let worker: WorkerLike | undefined;
      const finish = (text: string) => {
        worker?.terminate();
        resolve(text);
      };
      try {
        worker = createWorker();
        worker.onmessage = (event) => finish(typeof event.data === "string" ? event.data : reindentJson(body));
        // A worker that cannot run leaves the work to the page itself.
        worker.onerror = () => finish(reindentJson(body));
        worker.postMessage(body);
      } catch {
        finish(reindentJson(body));
      }
    });
  };
}
