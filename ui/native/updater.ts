// The update binding: the shell's update service. The page loads this module
// only when it checks for an update, so it stays out of the main script.
import { invoke, listen } from "./bridge";

// One progress message of a download, as the update service sends it.
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface Update {
  available: true;
  version: string;
  body: string | null;
  date: string | null;
  currentVersion: string;
  rawJson: Record<string, unknown>;
  // Downloads, verifies and installs the update; resolves once installing
  // returns. Messages that do not look like progress are not passed on.
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
  // Lets the update service forget the update; a download under way keeps
  // what it needs.
  close(): Promise<void>;
}

interface UpdateMetadata {
  rid: number;
  version: string;
  body?: string | null;
  date?: string | null;
  currentVersion: string;
  rawJson?: Record<string, unknown>;
}

const asText = (value: unknown): string | null => (typeof value === "string" ? value : null);

function downloadEvent(payload: unknown): DownloadEvent | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { event, data } = payload as { event?: unknown; data?: Record<string, unknown> };
  if (event === "Finished") return { event };
  if (event === "Started") {
    const size = data?.contentLength;
    return { event, data: { contentLength: typeof size === "number" ? size : null } };
  }
  if (event === "Progress") {
    const size = data?.chunkLength;
    return { event, data: { chunkLength: typeof size === "number" ? size : 0 } };
  }
  return null;
}

let channels = 0;

async function downloadAndInstall(rid: number, onEvent?: (event: DownloadEvent) => void): Promise<void> {
  // Each download hears its progress on an event name of its own.
  const channel = `updater-progress-${Date.now().toString(36)}-${++channels}`;
  const unlisten = onEvent
    ? await listen(channel, (payload) => {
        const event = downloadEvent(payload);
        if (event) onEvent(event);
      })
    : null;
  try {
    await invoke("plugin:updater|download_and_install", onEvent ? { rid, onEvent: channel } : { rid });
  } finally {
    await unlisten?.().catch(() => {});
  }
}

// Asks the update feed for a newer version: the update, or null when there
// is none. Fails with the update service's text.
export async function check(): Promise<Update | null> {
  const found = await invoke<UpdateMetadata | null>("plugin:updater|check", {});
  if (!found) return null;
  return {
    available: true,
    version: String(found.version),
    body: asText(found.body),
    date: asText(found.date),
    currentVersion: String(found.currentVersion),
    rawJson: found.rawJson ?? {},
    downloadAndInstall: (onEvent) => downloadAndInstall(found.rid, onEvent),
    close: () => invoke<null>("plugin:resources|close", { rid: found.rid }).then(() => {}),
  };
}
