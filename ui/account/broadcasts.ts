import type { ToastOptions } from "../store/toastOptions";
import { readStorage, STORAGE_KEYS, writeStorage } from "../store/storage";
import { broadcastsUrl } from "./urls";

// The feed is fetched at start and then this often.
export const BROADCAST_INTERVAL_MS = 120_000;
export const BROADCAST_DURATION_MS = 10_000;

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

export function broadcastToast(broadcast: Broadcast): ToastOptions {
  const error = broadcast.type === "CRITICAL" || broadcast.type === "WARNING";
  return {
    title: broadcast.title,
    description: broadcast.message,
    type: error ? "error" : "info",
    duration: BROADCAST_DURATION_MS,
  };
}

export interface BroadcastDeps {
  fetch: typeof fetch;
  toast: (options: ToastOptions) => string;
}

// One check of the feed. Failures reach the console only; an answer outside
// 200 to 299 is dropped without a word. The comparison with the last shown
// id, the notice and the store happen together, so two checks that overlap
// and bring the same new id show it once.
export async function checkBroadcasts({ fetch: get, toast }: BroadcastDeps): Promise<void> {
  try {
    const response = await get(broadcastsUrl);
    if (response.status < 200 || response.status > 299) return;
    const reply: unknown = await response.json();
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
  }
}
