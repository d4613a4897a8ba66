import { invoke } from "./bridge";

// Hands an address to the desktop, which opens it with its default handler
// (the browser for a web address). The shell admits web, mail and telephone
// addresses only.
export async function openWithSystem(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}
