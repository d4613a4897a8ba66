import { blobWorkerFactory, type WorkerFactory, type WorkerLike } from "../workbench/send/workerHost";
import { withoutHistory } from "../store/persist";
import type { Project } from "../store/records";

// Measures, on a worker, the bytes a project list without its history takes
// in local storage, so that a list that did not fit is tried again only once
// it could, without making its text on the page's thread. Environments held
// as Maps are written as objects: the order of their names changes nothing
// in the size. Bytes as local storage counts them: one a character, two once
// any character is past U+00FF.
export const LIST_SIZE_WORKER_SOURCE = `
  const WIDE = /[^\\u0000-\\u00ff]/;
  const plain = (_key, value) => (value instanceof Map ? Object.fromEntries(value) : value);
  onmessage = (event) => {
    const { id, projects } = event.data;
    try {
      const bare = projects.map((p) => (p && Array.isArray(p.history) ? { ...p, history: [] } : p));
      const text = JSON.stringify(bare, plain);
      postMessage({ id, bytes: WIDE.test(text) ? text.length * 2 : text.length });
    } catch (error) {
      postMessage({ id, error: String(error) });
    }
  };
`;

// Answers null where the engine has no workers or the list cannot be sent
// or measured there: the caller then tries the write itself.
export function listSizeMeasurer(factory: WorkerFactory | null = blobWorkerFactory(LIST_SIZE_WORKER_SOURCE)) {
  let worker: WorkerLike | null = null;
  let next = 0;
  const waiting = new Map<number, (bytes: number | null) => void>();
  const settleAll = () => {
    for (const done of waiting.values()) done(null);
    waiting.clear();
    worker?.terminate();
    worker = null;
  };
  return {
    available: factory !== null,
    measure(projects: readonly Project[]): Promise<number | null> {
      if (!factory) return Promise.resolve(null);
      try {
        if (!worker) {
          worker = factory();
          worker.onmessage = ({ data }) => {
            const { id, bytes } = data as { id: number; bytes?: number };
            waiting.get(id)?.(typeof bytes === "number" ? bytes : null);
            waiting.delete(id);
          };
          worker.onerror = settleAll;
        }
        const id = next++;
        const answer = new Promise<number | null>((resolve) => waiting.set(id, resolve));
        // History is not measured, and a copy of it would unpack every held body.
        worker.postMessage({ id, projects: withoutHistory(projects) });
        return answer;
      } catch {
        // A value the engine cannot send to a worker.
        settleAll();
        return Promise.resolve(null);
      }
    },
    stop: settleAll,
  };
}
