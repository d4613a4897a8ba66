// The restart binding: the shell's process service. Loaded with the update
// binding, only when the page checks for an update.
import { invoke } from "./bridge";

// Closes the window, so the page stores what it holds, and starts the
// program again.
export async function relaunch(): Promise<void> {
  await invoke("plugin:process|restart");
}
