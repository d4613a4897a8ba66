import { isEnabled, type KeyValue, type Request } from "../../store/records";

const LINE_CONTINUATION = " \\\n";
const BARE_WORD = /^\w+$/;

/** One shell word: single quotes, each inner quote written as '\'' */
export function shellQuote(value: string): string {
  return `'${value.replaceAll("'", "'\\''")}'`;
}

function usable(rows: readonly KeyValue[] | undefined): KeyValue[] {
  return (rows ?? []).filter((row) => isEnabled(row) && row.key !== "");
}

function bodyParts(request: Request): string[] {
  switch (request.bodyType) {
    case "json":
      return request.body ? [`--data ${shellQuote(request.body)}`] : [];
    case "url-encoded":
      return usable(request.urlEncoded).map((row) => `--data-urlencode ${shellQuote(`${row.key}=${row.value}`)}`);
    case "form-data":
      return usable(request.formData).map((row) => `--form ${shellQuote(`${row.key}=${row.value}`)}`);
    default:
      return [];
  }
}

/**
 * The request as a curl command, one option to a line. Placeholders and the
 * URL stay as typed; parameters, scripts and disabled rows are left out.
 */
export function toCurl(request: Request): string {
  const method = BARE_WORD.test(request.method) ? request.method : shellQuote(request.method);
  const parts = [
    `curl --location ${shellQuote(request.url)}`,
    `--request ${method}`,
    ...usable(request.headers).map((row) => `--header ${shellQuote(`${row.key}: ${row.value}`)}`),
    ...(request.method === "GET" ? [] : bodyParts(request)),
  ];
  return parts.join(LINE_CONTINUATION);
}
