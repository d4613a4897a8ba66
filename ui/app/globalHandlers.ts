import { openWithSystem } from "../native/opener";

export type OpenAddress = (url: string) => Promise<void>;

function reportOpenFailure(reason: unknown) {
  console.error("Could not open the address:", reason);
}

// A click on a link to a web address opens it in the system browser; the page
// itself never navigates away. Other links are left to the engine.
export function openExternalLink(event: MouseEvent, open: OpenAddress = openWithSystem): void {
  // Someone already took the click, such as the shell's own link handler,
  // which opens the address itself; opening it here too would open it twice.
  if (event.defaultPrevented) return;
  let element = event.target instanceof Element ? event.target : null;
  while (element !== null && element.tagName !== "A") element = element.parentElement;
  if (element === null) return;
  const address = (element as HTMLAnchorElement).href;
  if (!address || !address.startsWith("http")) return;
  event.preventDefault();
  open(address).catch(reportOpenFailure);
}

// The nearest element with the attribute decides, as the engine's own rule does.
function isEditable(element: Element): boolean {
  const host = element.closest("[contenteditable]");
  return host !== null && host.getAttribute("contenteditable") !== "false";
}

// Backspace edits text in fields and editable content, and does nothing
// anywhere else (the engine would otherwise go back a page).
export function swallowBackspace(event: KeyboardEvent): void {
  if (event.key !== "Backspace") return;
  const target = event.target;
  if (
    target instanceof Element &&
    (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || isEditable(target))
  ) {
    return;
  }
  event.preventDefault();
}

// Registers both handlers on the window; answers the function that removes them.
export function installGlobalHandlers(target: Window = window, open: OpenAddress = openWithSystem): () => void {
  const onClick = (event: MouseEvent) => openExternalLink(event, open);
  target.addEventListener("click", onClick);
  target.addEventListener("keydown", swallowBackspace);
  return () => {
    target.removeEventListener("click", onClick);
    target.removeEventListener("keydown", swallowBackspace);
  };
}
