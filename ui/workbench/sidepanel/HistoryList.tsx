import { X } from "lucide-react";
import { memo, useMemo } from "react";
import type { HistoryEntry, MethodCasing } from "../../store/records";
import { MethodChip, type GetMethodClass } from "../../shell/MethodChip";
import { RowAction } from "../../shell/RowAction";
import { historyKeys } from "./historyKeys";

export interface HistoryListProps {
  history: HistoryEntry[];
  onSelect: (entry: HistoryEntry) => void;
  onRemove: (entryId: string) => void;
  methodCasing: MethodCasing;
  getMethodClass: GetMethodClass;
}

// Hours and minutes in the locale's own clock (24-hour or with a day-half mark).
export function timeOfDay(timestamp: number | undefined): string {
  if (typeof timestamp !== "number" || !Number.isFinite(timestamp)) return "";
  return new Date(timestamp).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
}

function NothingHere() {
  return <p className="py-8 text-center text-xs text-muted-foreground/60 italic">Nothing here yet</p>;
}

interface HistoryRowProps extends Pick<HistoryListProps, "onSelect" | "onRemove" | "methodCasing" | "getMethodClass"> {
  entry: HistoryEntry;
}

// An edit of the request picked from the history changes one entry; the
// other rows keep their records and are not drawn again. Each send puts its
// entry first and moves every row below it down: as a layer of its own, a
// row is moved on the screen instead of painted again.
const HistoryRow = memo(function HistoryRow({
  entry,
  onSelect,
  onRemove,
  methodCasing,
  getMethodClass,
}: HistoryRowProps) {
  return (
    <div
      data-testid="history-entry"
      className="group relative cursor-pointer rounded-xl border border-border/50 p-3 transition-colors will-change-transform hover:bg-secondary/40"
      onClick={() => onSelect(entry)}
    >
      <div className="flex items-center justify-between gap-2 pr-5">
        <MethodChip method={entry.method} methodCasing={methodCasing} getMethodClass={getMethodClass} />
        <span className="text-[10px] text-muted-foreground">{timeOfDay(entry.timestamp)}</span>
      </div>
      <div className="mt-1.5 truncate font-mono text-xs text-muted-foreground">{entry.url || "(No URL)"}</div>
      <RowAction
        label="Remove from history"
        className="absolute top-1.5 right-1.5 p-0.5"
        onPress={() => onRemove(entry.id)}
      >
        <X className="h-3 w-3" />
      </RowAction>
    </div>
  );
});

export function HistoryList({ history, onSelect, onRemove, methodCasing, getMethodClass }: HistoryListProps) {
  const keys = useMemo(() => historyKeys(history), [history]);
  if (history.length === 0) return <NothingHere />;
  return (
    <div className="flex flex-col gap-2">
      {history.map((entry, index) => (
        <HistoryRow
          key={keys[index]}
          entry={entry}
          onSelect={onSelect}
          onRemove={onRemove}
          methodCasing={methodCasing}
          getMethodClass={getMethodClass}
        />
      ))}
    </div>
  );
}
