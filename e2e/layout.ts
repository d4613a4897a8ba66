// Looks at the page as drawn and lists what is drawn over something else or
// cut off: two texts, icons or fields whose boxes overlap, and any box whose
// content is wider or taller than the box without being a scrolling area or
// a text shortened with an ellipsis.
import type { Page } from "./page";

export interface LayoutReport {
  overlaps: string[];
  cut: string[];
  // How many texts, icons and fields were looked at, so a check that found
  // nothing because it saw nothing stands out.
  looked: number;
}

// Runs in the page. A code editor and the preview frame count as one box
// each: what they draw inside scrolls in their own area.
const SCRIPT = `
const inner = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
// The code editor's warm-up is drawn beneath the page, under a cover.
const opaque = (el) => {
  if (el.closest('[data-testid="editor-warm-up"]')) return false;
  for (let a = el; a; a = a.parentElement) {
    const s = getComputedStyle(a);
    if (s.display === "none" || s.visibility === "hidden" || Number(s.opacity) === 0) return false;
  }
  return true;
};
const inBox = (el) => el.closest(".cm-editor") !== null;
const name = (el) => {
  const id = el.getAttribute && (el.getAttribute("data-testid") || el.getAttribute("aria-label") || el.getAttribute("title"));
  const text = (el.textContent || "").trim().slice(0, 30);
  const tag = el.tagName ? el.tagName.toLowerCase() : "text";
  return tag + (id ? "[" + id + "]" : "") + (text ? ' "' + text + '"' : "");
};
// The part of a box that is not clipped away by an ancestor or the window.
const shown = (rect, from) => {
  let { left, top, right, bottom } = rect;
  for (let a = from; a && a !== document.documentElement; a = a.parentElement) {
    const s = getComputedStyle(a);
    const r = a.getBoundingClientRect();
    if (s.overflowX !== "visible") { left = Math.max(left, r.left); right = Math.min(right, r.right); }
    if (s.overflowY !== "visible") { top = Math.max(top, r.top); bottom = Math.min(bottom, r.bottom); }
  }
  left = Math.max(left, inner.left); right = Math.min(right, inner.right);
  top = Math.max(top, inner.top); bottom = Math.min(bottom, inner.bottom);
  return right - left >= 2 && bottom - top >= 2 ? { left, top, right, bottom } : null;
};

const boxes = [];
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const el = node.parentElement;
  if (!el || !node.textContent.trim() || inBox(el) || el.closest("svg, script, style") || !opaque(el)) continue;
  const range = document.createRange();
  range.selectNodeContents(node);
  const box = shown(range.getBoundingClientRect(), el);
  if (box) boxes.push({ el, box, what: name(el) });
}
for (const el of document.querySelectorAll("svg, input, textarea, iframe, .cm-editor")) {
  if (el.parentElement.closest("svg") || (el.parentElement && inBox(el.parentElement)) || !opaque(el)) continue;
  const box = shown(el.getBoundingClientRect(), el.parentElement);
  if (box) boxes.push({ el, box, what: name(el) });
}

const overlaps = [];
for (let i = 0; i < boxes.length; i++) {
  for (let j = i + 1; j < boxes.length; j++) {
    const a = boxes[i], b = boxes[j];
    if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
    const w = Math.min(a.box.right, b.box.right) - Math.max(a.box.left, b.box.left);
    const h = Math.min(a.box.bottom, b.box.bottom) - Math.max(a.box.top, b.box.top);
    if (w > 1 && h > 1) overlaps.push(a.what + " overlaps " + b.what);
  }
}

const cut = [];
for (const el of document.body.querySelectorAll("*")) {
  if (inBox(el) || el.closest("svg") || !opaque(el) || el.clientWidth === 0) continue;
  const s = getComputedStyle(el);
  const scrolls = (v) => v === "auto" || v === "scroll";
  // A field clips its own text, so the ellipsis alone says it is shortened.
  const field = el.tagName === "INPUT" || el.tagName === "TEXTAREA";
  const ellipsis = s.textOverflow === "ellipsis" && (field || s.overflowX !== "visible");
  if (el.scrollWidth > el.clientWidth + 1 && !scrolls(s.overflowX) && !ellipsis) {
    cut.push(name(el) + " is " + el.scrollWidth + " wide in " + el.clientWidth);
  }
  if (el.scrollHeight > el.clientHeight + 1 && !scrolls(s.overflowY)) {
    cut.push(name(el) + " is " + el.scrollHeight + " high in " + el.clientHeight);
  }
}
return { overlaps, cut, looked: boxes.length };
`;

export function checkLayout(page: Page): Promise<LayoutReport> {
  return page.execute<LayoutReport>(SCRIPT);
}
