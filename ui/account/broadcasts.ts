import { readNetworkJson } from "../store/networkJson";
import type { ToastOptions } from "../store/toastOptions";
import { readStorage, STORAGE_KEYS, writeStorage } from "../store/storage";
import { readBoundedText } from "./boundedReply";
import { broadcastsUrl } from "./urls";

// The feed is fetched at start and then this often.
export const BROADCAST_INTERVAL_MS = 120_000;
export const BROADCAST_DURATION_MS = 10_000;
// A check ends after this long, well before the next falls due, and reads
// at most this much: a notice is a few lines, and a reply past the bound is
// refused whole.
export const BROADCAST_TIME_LIMIT_MS = 30_000;
export const BROADCAST_REPLY_LIMIT = 256 * 1024;
// What the 24 rem notice holds: about three lines of title and eleven of
// message, so it stays under half of the smallest window's height. Longer
// texts are cut there, ending in an ellipsis.
export const BROADCAST_TITLE_SHOWN = 120;
export const BROADCAST_MESSAGE_SHOWN = 600;

// The notice that the web service publishes, as far as the page reads it.
export interface Broadcast {
  active: boolean;
  id: string;
  title: string;
  message: string;
  type: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

// The reply read as a Broadcast; never throws. A reply that is no object, or
// whose id is no text or number, is no notice. Title and message that are no
// text are shown empty.
export function normalizeBroadcast(input: unknown): Broadcast | null {
  if (!isRecord(input)) return null;
  const id = typeof input.id === "number" && Number.isFinite(input.id) ? String(input.id) : input.id;
  if (typeof id !== "string" || id === "") return null;
  return {
    active: input.active === true,
    id,
    title: text(input.title),
    message: text(input.message),
    type: text(input.type),
  };
}

// `text` cut to at most `limit` characters (code points), the last of them an
// ellipsis when anything was cut.
export function clipText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  let count = 0;
  let kept = 0;
  for (const point of text) {
    if (++count > limit) return `${text.slice(0, kept)}\u2026`;
    if (count < limit) kept += point.length;
  }
  return text;
}

export function broadcastToast(broadcast: Broadcast): ToastOptions {
  const error = broadcast.type === "CRITICAL" || broadcast.type === "WARNING";
  return {
    title: clipText(broadcast.title, BROADCAST_TITLE_SHOWN),
    description: clipText(broadcast.message, BROADCAST_MESSAGE_SHOWN),
    type: error ? "error" : "info",
    duration: BROADCAST_DURATION_MS,
  };
}

export interface BroadcastDeps {
  fetch: typeof fetch;
  toast: (options: ToastOptions) => string;
}

// One check of the feed. Failures reach the console only; an answer outside
// 200 to 299 is dropped without a word. The check ends by the time limit
// whatever the service does, and stops the transfer when it ends. The
// comparison with the last shown id, the notice and the store happen
// together, so two checks that overlap and bring the same new id show it
// once.
export async function checkBroadcasts({ fetch: get, toast }: BroadcastDeps): Promise<void> {
  const transfer = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`the feed did not answer within ${BROADCAST_TIME_LIMIT_MS / 1000} seconds`)),
      BROADCAST_TIME_LIMIT_MS,
    );
  });
  const inTime = <T>(step: Promise<T>) => Promise.race([step, late]);
  try {
    const response = await inTime(get(broadcastsUrl, { signal: transfer.signal }));
    if (response.status < 200 || response.status > 299) return;
    const reply = readNetworkJson(await readBoundedText(response, BROADCAST_REPLY_LIMIT, inTime));
    const broadcast = normalizeBroadcast(reply);
    if (!broadcast) {
      console.error("Broadcast check failed", "the reply is not a notice");
      return;
    }
    if (!broadcast.active || readStorage(STORAGE_KEYS.lastBroadcastId) === broadcast.id) return;
    toast(broadcastToast(broadcast));
    const written = writeStorage(STORAGE_KEYS.lastBroadcastId, broadcast.id);
    if (!written.ok) console.error("Broadcast check failed", written.error);
  } catch (error) {
    console.error("Broadcast check failed", error);
  } finally {
    clearTimeout(timer);
    transfer.abort();
  }
}

// A check that falls due while the last one runs is skipped.
export function oneAtATime(check: () => Promise<void>): () => void {
  let running = false;
  return () => {
    if (running) return;
    running = true;
    void check()
      .catch(() => {})
      .finally(() => {
        running = false;
      });
  };
}
