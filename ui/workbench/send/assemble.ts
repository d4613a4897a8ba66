import type { HttpRequest } from "../types";
import { isEnabled, type KeyValue, type Request } from "../../store/records";
import { substituteVariables, type VariableSource } from "./substituteVariables";

const FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";

function usableRows(rows: readonly KeyValue[] | undefined): KeyValue[] {
  return (rows ?? []).filter((row) => isEnabled(row) && row.key !== "");
}

/**
 * The application/x-www-form-urlencoded serialiser of the URL standard:
 * UTF-8, a blank as "+", and every byte but letters, digits and "*-._"
 * percent-encoded.
 */
export function serializeFormPairs(pairs: ReadonlyArray<readonly [string, string]>): string {
  return new URLSearchParams(pairs.map(([key, value]) => [key, value])).toString();
}

function substitutedPairs(rows: readonly KeyValue[] | undefined, variables: VariableSource): Array<[string, string]> {
  return usableRows(rows).map((row) => [
    substituteVariables(row.key, variables),
    substituteVariables(row.value, variables),
  ]);
}

export function buildHeaders(request: Request, variables: VariableSource): Map<string, string> {
  const headers = new Map<string, string>();
  for (const [name, value] of substitutedPairs(request.headers, variables)) headers.set(name, value);
  return headers;
}

/** Gives URL-encoded bodies their form content type unless one is set. */
function ensureFormContentType(headers: Map<string, string>): void {
  const empty: string[] = [];
  for (const [name, value] of headers) {
    if (name.toLowerCase() !== "content-type") continue;
    if (value !== "") return;
    empty.push(name);
  }
  // An empty content type row gives way to the form type instead of being sent beside it.
  for (const name of empty) headers.delete(name);
  headers.set("Content-Type", FORM_CONTENT_TYPE);
}

export function buildBody(request: Request, variables: VariableSource, headers: Map<string, string>): string | null {
  if (request.method === "GET") return null;
  switch (request.bodyType) {
    case "json":
      return substituteVariables(request.body ?? "", variables);
    case "url-encoded":
      ensureFormContentType(headers);
      return serializeFormPairs(substitutedPairs(request.urlEncoded, variables));
    case "form-data":
      // Sent as URL-encoded text, not multipart, and without a content type of its own.
      return serializeFormPairs(substitutedPairs(request.formData, variables));
    default:
      return null;
  }
}

export function buildQuery(params: readonly KeyValue[] | undefined, variables: VariableSource): string {
  return substitutedPairs(params, variables)
    .map(([key, value]) => `${encodeURIComponent(key)}=${encodeURIComponent(value)}`)
    .join("&");
}

function splitFragment(url: string): [string, string] {
  const hash = url.indexOf("#");
  return hash < 0 ? [url, ""] : [url.slice(0, hash), url.slice(hash)];
}

/**
 * The typed URL with its placeholders resolved and the query appended. The
 * query goes before a "#fragment", which stays at the end; whether it joins
 * with "&" or "?" depends on the URL as typed.
 */
export function buildUrl(typedUrl: string, query: string, variables: VariableSource): string {
  const url = substituteVariables(typedUrl, variables);
  if (query === "") return url;
  const [typedBase] = splitFragment(typedUrl);
  const [base, fragment] = splitFragment(url);
  return `${base}${typedBase.includes("?") ? "&" : "?"}${query}${fragment}`;
}

/** The request the native command sends for one request record. */
export function assembleRequest(request: Request, variables: VariableSource): HttpRequest {
  const headers = buildHeaders(request, variables);
  const body = buildBody(request, variables, headers);
  const url = buildUrl(request.url, buildQuery(request.params, variables), variables);
  // fromEntries defines own keys, so a header named "__proto__" stays a header.
  return { method: request.method, url, headers: Object.fromEntries(headers), body };
}
