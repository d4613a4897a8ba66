import type { HistoryEntry } from "../../store/records";

// Keys for the history's rows that follow the entries, not their places: a
// send puts its entry first, and keys by place would give every row below it
// another entry to draw. A key is the count of the id's earlier sightings and
// the id (an entry without an id takes the key of its place), so every key
// is unique and an entry keeps its key when a send puts a new one first.
export function historyKeys(history: readonly HistoryEntry[]): string[] {
  const seen = new Map<string, number>();
  return history.map((entry, index) => {
    const id: unknown = entry.id;
    if (typeof id !== "string") return `#${index}`;
    const count = seen.get(id) ?? 0;
    seen.set(id, count + 1);
    return `=${count}:${id}`;
  });
}
