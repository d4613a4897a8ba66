// Types of the workbench's own: what a failed send shows and the native
// command's argument. The records themselves are the store's
// (ui/store/records.ts), the dialog records the view kit's.
import type { ApiResponse } from "../store/records";

/** What a failed send shows in place of a reply. */
export type FailureResponse = ApiResponse & {
  error: string;
};

export type ShownResponse = ApiResponse | FailureResponse;

/** The argument of the native request command. */
export interface HttpRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: string | null;
}

/** Calls a native command; rejects with the command's message text. */
export type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;
