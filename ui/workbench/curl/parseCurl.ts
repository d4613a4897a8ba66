import type { KeyValue } from "../../store/records";
import { curlArguments } from "./curlOptions";
import { curlRequest } from "./curlRequest";
import { shellWords, type ShellToken } from "./shellWords";

/** What a pasted curl command gives the request being edited. */
export interface CurlImport {
  method: string;
  headers: KeyValue[];
  params: KeyValue[];
  body: string;
  url?: string;
}

/** The import, and what curl would send that it could not carry. */
export interface CurlReading {
  imported: CurlImport;
  leftOut: string[];
}

// "curl", also as a path to it; tested without a pattern, as a word may be a megabyte long.
const isCurl = (word: string) => ["curl", "curl.exe"].some((name) => word === name || word.endsWith(`/${name}`));

/**
 * The arguments of the first curl command in the text: the words after
 * "curl" up to the end of its command ("|", ";", "&&" and the like), without
 * redirections and their targets.
 */
function curlCommandWords(tokens: readonly ShellToken[]): string[] | undefined {
  const start = tokens.findIndex((token) => token.kind === "word" && isCurl(token.text));
  if (start < 0) return undefined;
  const words: string[] = [];
  for (let i = start + 1; i < tokens.length; i++) {
    const token = tokens[i];
    if (token.kind === "end") break;
    if (token.kind === "word") words.push(token.text);
    else if (tokens[i + 1]?.kind === "word") i++;
  }
  return words;
}

/**
 * Reads the request a curl command sends: the words as a shell splits them,
 * the options as curl reads them. It never fails; a text without a curl
 * command gives the defaults and no URL.
 */
export function readCurl(text: string): CurlReading {
  const words = curlCommandWords(shellWords(text));
  if (words === undefined) return { imported: { method: "GET", headers: [], params: [], body: "" }, leftOut: [] };
  const { leftOut, url, ...request } = curlRequest(curlArguments(words));
  return { imported: { ...request, params: [], ...(url === undefined ? {} : { url }) }, leftOut };
}

export function parseCurl(text: string): CurlImport {
  return readCurl(text).imported;
}
