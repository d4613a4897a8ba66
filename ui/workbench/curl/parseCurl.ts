import type { KeyValue } from "../../store/records";

/** What a pasted curl command gives the request being edited. */
export interface CurlImport {
  method: string;
  headers: KeyValue[];
  params: KeyValue[];
  body: string;
  url?: string;
}

const URL_RULE = /curl\s+(?:--location\s+)?['"]?([^\s'"]+)/;
const LONG_METHOD_RULE = /--request\s+(\w+)/i;
const SHORT_METHOD_RULE = /-X\s+(\w+)/i;
// "-H" is read like "--header"; otherwise an import erases every header.
const HEADER_RULE = /(?:--header|-H)\s+['"]([^'"]+)['"]/g;
const LONG_DATA_OPENING = /--data\s+['"]/;
const SHORT_DATA_OPENING = /-d\s+['"]/;
const SPACE = /\s/;

function header(text: string): KeyValue {
  const colon = text.indexOf(":");
  return colon < 0
    ? { key: text.trim(), value: "", enabled: true }
    : { key: text.slice(0, colon).trim(), value: text.slice(colon + 1).trim(), enabled: true };
}

/**
 * The body after an opening, up to the first quote that is followed by white
 * space and "--" or by nothing but white space: the shortest match of
 * /OPENING([\s\S]+?)['"](?=\s+--|\s*$)/. Scanned by hand in one pass, since
 * the backtracking form takes quadratic time on a long text that has no such
 * quote. Only the first opening needs trying: any closing quote a later one
 * could use lies after the first one's body starts and would end it too.
 */
function bodyAfter(text: string, opening: RegExp): string | undefined {
  const match = opening.exec(text);
  if (match === null) return undefined;
  const start = match.index + match[0].length;
  for (let quote = start + 1; quote < text.length; quote++) {
    const c = text[quote];
    if (c !== "'" && c !== '"') continue;
    let next = quote + 1;
    while (next < text.length && SPACE.test(text[next])) next++;
    if (next === text.length || (next > quote + 1 && text.startsWith("--", next))) {
      return text.slice(start, quote);
    }
  }
  return undefined;
}

/**
 * Reads the URL, method, headers and body that a curl command gives. It
 * never fails: what it does not recognise is left out.
 */
export function parseCurl(text: string): CurlImport {
  const url = URL_RULE.exec(text)?.[1];
  let method = (LONG_METHOD_RULE.exec(text) ?? SHORT_METHOD_RULE.exec(text))?.[1].toUpperCase() ?? "GET";
  const headers = Array.from(text.matchAll(HEADER_RULE), (match) => header(match[1]));
  const body = bodyAfter(text, LONG_DATA_OPENING) ?? bodyAfter(text, SHORT_DATA_OPENING);
  if (body !== undefined && method === "GET") method = "POST";
  return { method, headers, params: [], body: body ?? "", ...(url === undefined ? {} : { url }) };
}
