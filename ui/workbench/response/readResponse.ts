import { LongText } from "../../store/longText";
import type { CodeMode } from "../code/CodeEditor";

/** Any value as text for the view: texts as they are, nothing as the empty text. */
export function displayText(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === null || value === undefined) return "";
  if (typeof value === "object") {
    try {
      return JSON.stringify(value, null, 2) ?? "";
    } catch {
      return String(value);
    }
  }
  return String(value);
}

/** What the pane shows of an answer, read so that no field of an odd type can break it. */
export interface ShownAnswer {
  status: string;
  ok: boolean;
  /** A large answer's body stays the long text it is. */
  body: string | LongText;
  headers: [string, string][];
  /** The first content type, in small letters; empty when there is none. */
  contentType: string;
  /** Some content-type header mentions html. */
  html: boolean;
  time: string;
  size: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function statusIsOk(status: unknown): boolean {
  const number = typeof status === "string" && status.trim() !== "" ? Number(status) : status;
  return typeof number === "number" && Number.isFinite(number) && number < 400;
}

export function readResponse(response: unknown): ShownAnswer | null {
  if (!isRecord(response)) return null;
  const headers = isRecord(response.headers)
    ? Object.entries(response.headers).map(([name, value]): [string, string] => [name, displayText(value)])
    : [];
  const contentTypes = headers.filter(([name]) => name.toLowerCase() === "content-type").map(([, value]) => value);
  return {
    status: displayText(response.status),
    ok: statusIsOk(response.status),
    body: response.body instanceof LongText ? response.body : displayText(response.body),
    headers,
    contentType: (contentTypes[0] ?? "").toLowerCase(),
    html: contentTypes.some((value) => value.toLowerCase().includes("html")),
    time: displayText(response.time),
    size: displayText(response.size),
  };
}

export function bodyMode(contentType: string): CodeMode {
  if (contentType.includes("application/json")) return "json";
  if (contentType.includes("text/html")) return "html";
  return "text";
}
