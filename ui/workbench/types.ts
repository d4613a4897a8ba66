// Types of the workbench's own: what a failed send shows, the native
// command's argument, and the dialog and notice records it hands to the root
// view. The records themselves are the store's (ui/store/records.ts).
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

export interface ConfirmDialogRecord {
  isOpen: boolean;
  title: string;
  message: string;
  onConfirm: () => void;
  confirmText?: string;
  cancelText?: string;
  variant?: "destructive" | "primary" | "warning";
}

export interface PromptDialogRecord {
  isOpen: boolean;
  title: string;
  message: string;
  onConfirm: (value: string) => void;
  placeholder?: string;
  defaultValue?: string;
}

export interface NoticeOptions {
  type?: "success" | "error" | "info";
  title?: string;
  description?: string;
  duration?: number;
}

/** Calls a native command; rejects with the command's message text. */
export type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;
