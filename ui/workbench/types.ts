// Structural types of the records the workbench reads and writes. They match
// the page's stored records field for field, so the store's own types can be
// passed in wherever these are asked for. Headers, parameters, body and
// scripts may be missing from a record that was stored or imported without them.

export type KeyValue = {
  key: string;
  value: string;
  enabled: boolean;
};

export type BodyType = "none" | "json" | "form-data" | "url-encoded";

/** What the native request command answers. */
export type ApiResponse = {
  status: number;
  body: string;
  headers: Record<string, string>;
  time: string;
  size: string;
};

/** What a failed send shows in place of a reply. */
export type FailureResponse = ApiResponse & {
  error: string;
};

export type ShownResponse = ApiResponse | FailureResponse;

export type Request = {
  method: string;
  url: string;
  headers?: KeyValue[];
  params?: KeyValue[];
  body?: string;
  // Any other word is kept as it came and sends no body.
  bodyType: BodyType | (string & {});
  formData: KeyValue[];
  urlEncoded: KeyValue[];
  preRequestScript?: string;
  postResponseScript?: string;
  id?: string;
  name?: string;
  // A request taken from the history still carries these two.
  timestamp?: number;
  response?: ShownResponse;
};

// A stored entry may lack the time or the reply.
export type HistoryEntry = Request & {
  id: string;
  timestamp?: number;
  response?: ShownResponse;
};

/** Variable name to value. Values set by scripts may be of any kind. */
export type Environment = Record<string, string>;

/** Environment name to its variables, in the order of creation. */
export type Environments = Record<string, Environment>;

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
