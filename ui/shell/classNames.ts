import { extendTailwindMerge } from "tailwind-merge";

export type ClassValue = string | number | false | null | undefined | ClassValue[] | Record<string, unknown>;

function collect(value: ClassValue, into: string[]): void {
  if (!value && value !== 0) return;
  if (typeof value === "string" || typeof value === "number") {
    into.push(String(value));
  } else if (Array.isArray(value)) {
    for (const part of value) collect(part, into);
  } else {
    for (const [name, on] of Object.entries(value)) if (on && name) into.push(name);
  }
}

// Joins texts, lists and maps of class name to condition into one class list.
export function toClassList(...parts: ClassValue[]): string {
  const names: string[] = [];
  collect(parts, names);
  return names.join(" ");
}

// The page's own animation utility has to be known to the merger, or a later
// animation class would not replace it.
const mergeUtilities = extendTailwindMerge({
  extend: { theme: { animate: ["slide-in"] } },
});

// Later utility classes override earlier ones of the same kind, so a caller's
// className wins over a component's own classes.
export function mergeClasses(...parts: ClassValue[]): string {
  return mergeUtilities(toClassList(parts));
}

// Plain joining without conflict resolution, for fixed class lists.
export function joinClassNames(...names: (string | false | null | undefined)[]): string {
  return names.filter((name) => typeof name === "string" && name !== "").join(" ");
}
