// The little a worker has to offer the send flow, so that tests can stand a
// Node worker thread in for the engine's Web Worker.
export interface WorkerLike {
  postMessage(message: unknown): void;
  terminate(): void;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: { message?: string }) => void) | null;
}

export type WorkerFactory = () => WorkerLike;

/**
 * Starts workers from a self-contained script text held in a Blob, so they
 * run apart from the page: no document, no storage, no native bridge. Null
 * where the engine has no workers.
 */
export function blobWorkerFactory(source: string): WorkerFactory | null {
  if (typeof Worker === "undefined" || typeof URL.createObjectURL !== "function") return null;
  let url: string | null = null;
  return () => {
    // One URL serves every worker of this source for the page's lifetime.
    url ??= URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    return new Worker(url) as unknown as WorkerLike;
  };
}
