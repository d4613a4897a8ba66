import { browserScheduler, SLICE_BUDGET_MS, type PieceScheduler } from "../code/pieces";
import { blobWorkerFactory, type WorkerFactory, type WorkerLike } from "../send/workerHost";

/** What the promotional card shows, each value already as text. */
export interface Promotion {
  message: string;
  latency: string;
  region: string;
  info: string;
  technologies: string[];
}

/**
 * The card's content when the body is a JSON object whose "marketing" is
 * truthy and whose "technologies" is a list; null otherwise. The function is
 * self-contained because its source text also runs in a worker.
 */
export function readPromotion(body: string): Promotion | null {
  function text(value: unknown): string {
    if (typeof value === "string") return value;
    if (typeof value === "number" || typeof value === "boolean") return String(value);
    if (value === null || value === undefined) return "";
    try {
      return JSON.stringify(value) ?? "";
    } catch {
      return "";
    }
  }
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const record = value as Record<string, unknown>;
  if (!record.marketing || !Array.isArray(record.technologies)) return null;
  return {
    message: text(record.message),
    latency: text(record.latency),
    region: text(record.region),
    info: text(record.info),
    technologies: record.technologies.map(text),
  };
}

// Only an object can carry "marketing", and the name must appear in the text
// as written or through an escape. Large bodies failing this test, such as
// any top-level list, are never parsed at all. The search is for the name's
// tail: the engine scans for a text by its first letter, and "m" is common in
// JSON while "k" is rare, which makes this search many times faster.
function mayBePromotion(body: string): boolean {
  let start = 0;
  while (start < body.length && " \t\r\n".includes(body[start])) start++;
  return body[start] === "{" && (body.includes("keting") || body.includes("\\u"));
}

/** Bodies up to this length are parsed on the page's thread. */
export const PAGE_PARSE_LIMIT = 512 * 1024;

export const PROMOTION_WORKER_SOURCE = `var readPromotion = ${readPromotion.toString()};
self.onmessage = function (event) { self.postMessage(readPromotion(event.data)); };
`;

const defaultWorkers = blobWorkerFactory(PROMOTION_WORKER_SOURCE);

/**
 * quickPromotion of a body given as pieces: the result at once for a short
 * body and for one that is no object, else undefined, and
 * `piecesMayHoldPromotion` tells whether a parse must run.
 */
export function quickPromotionOfPieces(pieces: readonly string[]): Promotion | null | undefined {
  const length = pieces.reduce((sum, piece) => sum + piece.length, 0);
  if (length <= PAGE_PARSE_LIMIT) return readPromotion(pieces.join(""));
  const first = pieces.find((piece) => piece.trim() !== "") ?? "";
  return first.trimStart()[0] === "{" ? undefined : null;
}

/**
 * Whether a body given as pieces may name "marketing", read without joining
 * them: a name cannot hold a line break, so no name is cut between two
 * pieces where the first ends after one, and elsewhere their joint is read.
 */
export function piecesMayHoldPromotion(pieces: readonly string[]): boolean {
  return pieces.some((_, i) => pieceMayHoldPromotion(pieces, i));
}

function pieceMayHoldPromotion(pieces: readonly string[], i: number): boolean {
  const piece = pieces[i];
  const joint = i > 0 && !pieces[i - 1].endsWith("\n") ? pieces[i - 1].slice(-8) + piece.slice(0, 8) : "";
  return piece.includes("keting") || piece.includes("\\u") || joint.includes("keting") || joint.includes("\\u");
}

/**
 * piecesMayHoldPromotion, read in slices between frames from the next one
 * on, since tens of megabytes take a while; the answer goes to `done`.
 * Answers a function that stops the reading.
 */
export function piecesMayHoldPromotionInSlices(
  pieces: readonly string[],
  done: (may: boolean) => void,
  scheduler: PieceScheduler = browserScheduler,
): () => void {
  let i = 0;
  let cancel = () => {};
  const slice = () => {
    const stop = scheduler.now() + SLICE_BUDGET_MS;
    for (; i < pieces.length; i++) {
      if (pieceMayHoldPromotion(pieces, i)) {
        done(true);
        return;
      }
      if (scheduler.now() >= stop && i + 1 < pieces.length) {
        i++;
        cancel = scheduler.later(slice);
        return;
      }
    }
    done(false);
  };
  cancel = scheduler.later(slice);
  return () => cancel();
}

/** The result at once when it is cheap, or undefined when a parse must run apart. */
export function quickPromotion(body: string): Promotion | null | undefined {
  // The search is much quicker than a parse, which most answers never need.
  if (!mayBePromotion(body)) return null;
  return body.length <= PAGE_PARSE_LIMIT ? readPromotion(body) : undefined;
}

/**
 * Finds the card's content off the page's thread where workers exist. An
 * abort stops the worker; the promise then never settles.
 */
export function findPromotion(
  body: string,
  createWorker: WorkerFactory | null = defaultWorkers,
  signal?: AbortSignal,
): Promise<Promotion | null> {
  return new Promise((resolve) => {
    let worker: WorkerLike;
    try {
      if (!createWorker) throw new Error("no workers");
      worker = createWorker();
    } catch {
      resolve(readPromotion(body));
      return;
    }
    const finish = (promotion: Promotion | null) => {
      worker.terminate();
      resolve(promotion);
    };
    signal?.addEventListener("abort", () => worker.terminate());
    worker.onmessage = (event) => finish((event.data as Promotion | null) ?? null);
    // A worker that cannot run leaves the work to the page itself.
    worker.onerror = () => finish(readPromotion(body));
    worker.postMessage(body);
  });
}
