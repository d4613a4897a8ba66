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
 * run apart from the page: no document and no native bridge. Such a worker
 * still shares the page's origin. Null where the engine has no workers.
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

/**
 * Starts workers from a data: address, which gives each one an opaque origin
 * of its own: besides what a Blob worker lacks, it cannot open the page's
 * origin storage (IndexedDB, caches) nor read the program's own files. For
 * code the user wrote. Null where the engine has no workers.
 */
export function opaqueWorkerFactory(source: string): WorkerFactory | null {
  if (typeof Worker === "undefined") return null;
  const url = `data:text/javascript;charset=utf-8,${encodeURIComponent(source)}`;
  return () => new Worker(url) as unknown as WorkerLike;
}
