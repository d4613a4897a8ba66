import { reindentJson as layOut } from "./reindent-json.js";
import passSource from "./reindent-json.js?raw";
import workerSource from "./reindent-worker.js?raw";
import { flatText, LongText, unpackText, type PackedText } from "../../store/longText";
import { STORAGE_QUOTA_BYTES } from "../../store/persist";
import { browserScheduler, SLICE_BUDGET_MS, type PieceScheduler } from "../code/pieces";
import { blobWorkerFactory, type WorkerFactory, type WorkerLike } from "./workerHost";

// The pass's module ends with its exports, which a classic worker script
// cannot have; its functions are the script's own there.
const PASS_EXPORTS = /\nexport \{[^}]*\};\s*$/;

function passAsScript(source: string): string {
  if (!PASS_EXPORTS.test(source)) throw new Error("reindent-json.js no longer ends with its exports");
  return source.replace(PASS_EXPORTS, "\n");
}

/** The worker's script: the re-indenting pass, then the worker around it (reindent-worker.js). */
export const REINDENT_WORKER_SOURCE = `${passAsScript(passSource)}\n${workerSource}`;

// The body was packed as it came; its layout is made again, as the same
// pass makes the same text.
const unpackLaidOut = (packed: PackedText) => reindentJson(unpackText(packed));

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

// A text longer than local storage holds: its history entry is never
// stored, so the history may keep it packed.
export const PACK_FROM = STORAGE_QUOTA_BYTES;

// Each piece of a body sent to the worker, and of its laid-out bytes
// decoded on the page, is copied or decoded in a few milliseconds.
const POST_PIECE_CHARS = 1 << 20;
const DECODE_PIECE_BYTES = 1 << 20;

// A worker's heap keeps what a large body left behind (its pieces, the
// joined text, the bytes deflated) until its collector takes a full pass,
// which in this engine may not come for dozens of such bodies: gigabytes.
// A worker that has laid out this many characters is replaced once it has
// nothing left to do, which frees all of it at once.
const REPLACE_AFTER_CHARS = 16 << 20;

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
  packFrom?: number;
  replaceAfter?: number;
  scheduler?: PieceScheduler;
}

/** A body as re-indented: the text to show, and the one the history keeps. */
export interface LaidOut {
  /**
   * The text; made by the worker, it is a long text of pieces each ending
   * after a line break but the last.
   */
  text: string | LongText;
  /**
   * The same text, or for one longer than local storage holds (its history
   * entry is never stored), one that is held deflated once the worker has
   * packed what it is made from, and made again from that where it is read.
   */
  kept: string | LongText;
}

export type Reindenter = (body: string | LongText) => Promise<LaidOut>;

export interface WorkerReindenter extends Reindenter {
  /** Starts the worker ahead of the first large body, and warms it up. */
  prepare(): void;
}

const LINE_FEED = 10;

/**
 * Decodes laid-out bytes a piece at a time, each run of pieces between two
 * frames, into the long text of the pieces. Each piece ends after a line
 * feed where one lies in reach.
 */
export function decodeInPieces(
  bytes: Uint8Array,
  scheduler: PieceScheduler = browserScheduler,
  pieceBytes = DECODE_PIECE_BYTES,
): Promise<LongText> {
  // ASCII is UTF-8 too, and this decoder is the quickest here on pieces.
  const decoder = new TextDecoder("utf-8", { ignoreBOM: true });
  const pieces: string[] = [];
  let at = 0;
  let runs = 0;
  return new Promise((resolve) => {
    const finish = () => resolve(LongText.ofPieces(pieces));
    const run = () => {
      runs++;
      const stop = scheduler.now() + SLICE_BUDGET_MS;
      do {
        let end = Math.min(bytes.length, at + pieceBytes);
        if (end < bytes.length) {
          const lineFeed = bytes.lastIndexOf(LINE_FEED, end - 1);
          if (lineFeed >= at) end = lineFeed + 1;
        }
        // A character cut between two pieces is finished by the next one.
        const piece = decoder.decode(bytes.subarray(at, end), { stream: end < bytes.length });
        if (piece !== "") pieces.push(piece);
        at = end;
      } while (at < bytes.length && scheduler.now() < stop);
      if (at < bytes.length) scheduler.later(run);
      // A text decoded over several frames is handed on after one more, so
      // that drawing it does not follow the last slice without a frame.
      else if (runs > 1) scheduler.later(finish);
      else finish();
    };
    run();
  });
}

// A buffer from a worker, whichever realm made it (tests run workers in
// another one).
const isBuffer = (value: unknown): value is ArrayBuffer =>
  Object.prototype.toString.call(value) === "[object ArrayBuffer]";

interface Waiting {
  body: string | LongText;
  resolve: (laidOut: LaidOut) => void;
}

// Shown and kept the same.
const asIs = (text: string | LongText): LaidOut => ({ text, kept: text });

/**
 * Re-indents large bodies in a worker started ahead and kept warm, so that a
 * body does not wait for a worker to start nor for the engine to compile the
 * pass again; one that has laid out many megabytes is replaced, once idle, by
 * a new one warmed the same way. The body goes to the worker and its layout
 * comes back a piece at a time between frames, so that no copy holds up
 * drawing.
 */
export function createReindenter(options: ReindenterOptions = {}): WorkerReindenter {
  const createWorker =
    options.createWorker === undefined ? blobWorkerFactory(REINDENT_WORKER_SOURCE) : options.createWorker;
  const threshold = options.workerThreshold ?? WORKER_THRESHOLD;
  const packFrom = options.packFrom ?? PACK_FROM;
  const scheduler = options.scheduler ?? browserScheduler;
  const replaceAfter = options.replaceAfter ?? REPLACE_AFTER_CHARS;
  const waiting = new Map<number, Waiting>();
  const packing = new Map<number, (packed: { bytes: Uint8Array; ascii: boolean } | null) => void>();
  let worker: WorkerLike | null = null;
  let nextId = 1;
  // Characters of the bodies the running worker was given, and laid-out
  // bytes being read on the page.
  let given = 0;
  let decoding = 0;

  const onPage = (entry: Waiting) => entry.resolve(asIs(reindentJson(flatText(entry.body))));

  // A worker that cannot run leaves its bodies to the page itself; the next
  // large body starts another.
  const dropWorker = () => {
    worker?.terminate();
    worker = null;
    given = 0;
    for (const [id, entry] of waiting) {
      waiting.delete(id);
      onPage(entry);
    }
    for (const [id, settle] of packing) {
      packing.delete(id);
      settle(null);
    }
  };

  const warmUp = () => post(warmUpBody(), () => {});

  const replaceIfSpent = () => {
    if (!worker || given < replaceAfter || waiting.size > 0 || packing.size > 0 || decoding > 0) return;
    worker.terminate();
    worker = null;
    given = 0;
    warmUp();
  };

  const answered = (from: WorkerLike, data: unknown) => {
    const [id, answer, third, fourth, packs] = Array.isArray(data) ? data : [];
    if (answer === "packed") {
      const settle = packing.get(id);
      packing.delete(id);
      settle?.(isBuffer(third) ? { bytes: new Uint8Array(third), ascii: fourth === true } : null);
      replaceIfSpent();
      return;
    }
    const entry = waiting.get(id);
    if (!entry) return;
    waiting.delete(id);
    const packed =
      packs === true
        ? new Promise<{ bytes: Uint8Array; ascii: boolean } | null>((settle) => packing.set(id, settle))
        : null;
    const finish = (text: string | LongText, unpack: (packed: PackedText) => string) => {
      if (!packed || text.length <= packFrom) entry.resolve(asIs(text));
      else {
        const long = typeof text === "string" ? LongText.ofPieces([text]) : text;
        const made = packed.then((p) => p && { ...p, length: text.length });
        entry.resolve({ text, kept: long.heldAs(made, unpack) });
      }
      replaceIfSpent();
    };
    if (answer === null) finish(entry.body, unpackText);
    else if (isBuffer(answer) && typeof third === "number") {
      decoding++;
      void decodeInPieces(new Uint8Array(answer, 0, third), scheduler).then((decoded) => {
        decoding--;
        // The bytes go back to their worker, to end there with it: kept on
        // the page, they would wait there for its collector with the rest.
        try {
          from.postMessage([answer], [answer]);
        } catch {
          // A worker that ended takes nothing more; the bytes stay garbage here.
        }
        finish(decoded, unpackLaidOut);
      });
    } else onPage(entry);
  };

  const startWorker = (): WorkerLike | null => {
    if (worker || createWorker === null) return worker;
    try {
      worker = createWorker();
    } catch {
      return null;
    }
    const started = worker;
    worker.onmessage = (event) => answered(started, event.data);
    worker.onerror = dropWorker;
    return worker;
  };

  // Sends the body's pieces, cut where one is longer than a message takes,
  // as many between two frames as fit the budget.
  const sendPieces = (running: WorkerLike, id: number, body: string | LongText) => {
    const texts = typeof body === "string" || body.pieces.length === 0 ? [flatText(body)] : body.pieces;
    let index = 0;
    let at = 0;
    const run = () => {
      // A dropped worker's bodies were answered on the page.
      if (worker !== running || !waiting.has(id)) return;
      const stop = scheduler.now() + SLICE_BUDGET_MS;
      try {
        do {
          const text = texts[index];
          let end = Math.min(text.length, at + POST_PIECE_CHARS);
          let piece = end - at === text.length ? text : text.slice(at, end);
          const unit = piece.charCodeAt(piece.length - 1);
          // Both halves of a character beyond the basic plane go together.
          if (end < text.length && unit >= 0xd800 && unit <= 0xdbff) {
            end--;
            piece = piece.slice(0, -1);
          }
          at = end;
          if (at === text.length) {
            index++;
            at = 0;
          }
          running.postMessage(index === texts.length ? [id, piece, packFrom] : [id, piece]);
        } while (index < texts.length && scheduler.now() < stop);
      } catch {
        const entry = waiting.get(id);
        waiting.delete(id);
        if (entry) onPage(entry);
        return;
      }
      if (index < texts.length) scheduler.later(run);
    };
    run();
  };

  const post = (body: string | LongText, resolve: (laidOut: LaidOut) => void) => {
    const running = startWorker();
    if (!running) {
      resolve(asIs(reindentJson(flatText(body))));
      return;
    }
    const id = nextId++;
    waiting.set(id, { body, resolve });
    sendPieces(running, id, body);
  };

  const reindent: Reindenter = (body) => {
    if (body.length < threshold || createWorker === null) return Promise.resolve(asIs(reindentJson(flatText(body))));
    return new Promise<LaidOut>((resolve) => {
      post(body, resolve);
      if (worker) given += body.length;
    });
  };
  return Object.assign(reindent, {
    prepare: () => {
      if (createWorker !== null && !worker) warmUp();
    },
  });
}
