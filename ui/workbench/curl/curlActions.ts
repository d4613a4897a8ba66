import type { PromptDialogState } from "../../shell/PromptDialog";
import type { ToastOptions } from "../../store/toastOptions";
import type { Request } from "../../store/records";
import { readCurl, type CurlImport } from "./parseCurl";
import { toCurl } from "./toCurl";

export const COPIED_ALERT = "cURL copied to clipboard!";

export const NO_CURL_NOTICE: ToastOptions = {
  type: "error",
  title: "No cURL command found",
  description: 'The pasted text holds no "curl" followed by a URL, so the request was left as it was.',
};

/** What curl would send that the import left out: files it cannot read, multipart forms. */
function leftOutNotice(leftOut: readonly string[]): ToastOptions {
  return {
    type: "info",
    title: "Part of the cURL command was not imported",
    description: `Not imported: ${leftOut.join("; ")}.`,
  };
}

/**
 * "Copy as cURL": hands the text to the clipboard without waiting for it,
 * then shows the alert.
 */
export function copyAsCurl(
  request: Request,
  writeText: (text: string) => Promise<void> = (text) => navigator.clipboard.writeText(text),
  alert: (message: string) => void = (message) => window.alert(message),
): void {
  // Nothing waits on the write, so a refusal must not surface as an unhandled rejection.
  try {
    writeText(toCurl(request)).catch(() => {});
  } catch {
    // No clipboard at all: the alert follows all the same.
  }
  alert(COPIED_ALERT);
}

/**
 * The imported fields laid over the request: method, headers, parameters and
 * body always, the URL only when the text gave one; everything else stays.
 */
export function mergeCurlImport(request: Request, imported: CurlImport): Request {
  const { url, ...always } = imported;
  return { ...request, ...always, ...(url === undefined ? {} : { url }) };
}

export interface CurlImportDeps {
  getRequest(): Request;
  setRequest(request: Request): void;
  setPromptDialog(dialog: PromptDialogState): void;
  notify(notice: ToastOptions): void;
}

/** "Import cURL": asks for the text and merges what it recognises. */
export function onImportCurl(deps: CurlImportDeps): void {
  const dialog: PromptDialogState = {
    isOpen: true,
    title: "Import cURL",
    message: "Paste your cURL command:",
    placeholder: "curl -X GET ...",
    defaultValue: "",
    onConfirm: (text) => {
      deps.setPromptDialog({ ...dialog, isOpen: false });
      const { imported, leftOut } = readCurl(text);
      // Text without a curl command would only reset the request; say so instead.
      if (imported.url === undefined) {
        deps.notify(NO_CURL_NOTICE);
        return;
      }
      deps.setRequest(mergeCurlImport(deps.getRequest(), imported));
      if (leftOut.length > 0) deps.notify(leftOutNotice(leftOut));
    },
  };
  deps.setPromptDialog(dialog);
}
