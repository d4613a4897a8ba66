import type { HistoryEntry } from "./records";

export function removeHistoryEntry(history: HistoryEntry[], id: string): HistoryEntry[] {
  const kept = history.filter((entry) => entry.id !== id);
  return kept.length === history.length ? history : kept;
}
