import { invoke } from "./bridge";

const BYTE_ORDER_MARK = "\uFEFF";

// The whole file as text. A leading byte-order mark is not part of the
// content, so it never reaches a parser.
export async function loadTextFile(path: string): Promise<string> {
  const text = await invoke("plugin:fs|read_text_file", { path });
  if (typeof text !== "string") throw "The file service gave an answer that is not text";
  return text.startsWith(BYTE_ORDER_MARK) ? text.slice(BYTE_ORDER_MARK.length) : text;
}

// Creates or replaces the whole file with `text`, written as UTF-8.
export async function saveTextFile(path: string, text: string): Promise<void> {
  await invoke("plugin:fs|write_text_file", { path, data: text });
}

// Shows the file in the desktop's file manager. The opener service does this;
// its address opener cannot take a file path.
export async function revealFile(path: string): Promise<void> {
  await invoke("plugin:opener|reveal_item_in_dir", { paths: [path] });
}

// The path service's number for the program's own data folder, where the
// web view keeps local storage too.
const APP_DATA_FOLDER = 14;

// The program's own data folder: the one folder below the user's data where
// the page may keep files of its own.
export async function appDataFolder(): Promise<string> {
  const folder = await invoke("plugin:path|resolve_directory", { directory: APP_DATA_FOLDER });
  if (typeof folder !== "string" || folder === "") throw "The path service gave an answer that is not a folder";
  return folder;
}
