// Tests only: the shell behind the real bridge wrappers, as far as a test
// needs it.
import type { NativeBridge } from "./bridge";

/** The program's data folder as the fake shell names it. */
export const DATA_FOLDER = "/home/me/.local/share/quorvell";

/**
 * Installs a shell that answers the data folder look-up and writes text
 * files into the returned map; with `writeError`, every write fails with it.
 * Any other command fails as an unknown one would.
 */
export function nativeFiles(writeError?: string): Map<string, string> {
  const files = new Map<string, string>();
  const invoke = async (cmd: string, args?: object) => {
    const { path, data } = (args ?? {}) as { path?: string; data?: string };
    if (cmd === "plugin:path|resolve_directory") return DATA_FOLDER;
    if (cmd !== "plugin:fs|write_text_file") throw `Command ${cmd} not found`;
    if (writeError) throw writeError;
    files.set(path!, data!);
    return null;
  };
  window.__QUORVELL__ = { invoke } as Partial<NativeBridge> as NativeBridge;
  return files;
}
