import type { CodeMode } from "./CodeEditor";

// The three places the page shows code, with their type sizes and the space
// above the first and below the last line. Box heights belong to the views.

export const JSON_BODY_EDITOR = { mode: "json" as CodeMode, fontSize: 14, verticalPadding: 20 };

export const SCRIPT_EDITOR = { mode: "script" as CodeMode, fontSize: 13, verticalPadding: 15 };

export const RESPONSE_EDITOR = { fontSize: 13, verticalPadding: 20, readOnly: true };
