import { Plus, X } from "lucide-react";
import { joinClassNames } from "./classNames";
import { isEnabled, type KeyValue } from "../store/records";
import { Checkbox } from "./Checkbox";
import type { RowField } from "../store/keyValueRows";
import { SectionHeading } from "./SectionHeading";

export interface KeyValueEditorProps {
  items: KeyValue[];
  onUpdate: (index: number, field: RowField, value: string | boolean) => void;
  onAdd: () => void;
  onRemove: (index: number) => void;
  label: string;
  mono?: boolean;
}

interface RowInputProps {
  value: string;
  placeholder: string;
  mono: boolean;
  onChange: (text: string) => void;
}

function RowInput({ value, placeholder, mono, onChange }: RowInputProps) {
  return (
    <input
      type="text"
      value={value}
      placeholder={placeholder}
      onChange={(event) => onChange(event.target.value)}
      className={joinClassNames(
        "min-w-0 flex-1 bg-transparent px-3 py-2 text-foreground placeholder:text-muted-foreground/40 focus:shadow-none",
        mono ? "font-mono text-xs" : "text-sm",
      )}
    />
  );
}

// Rows are known by their position only; the list itself changes solely
// through the three callbacks.
export function KeyValueEditor({ items, onUpdate, onAdd, onRemove, label, mono = false }: KeyValueEditorProps) {
  return (
    <section className="space-y-3">
      <div className="flex items-center justify-between">
        <SectionHeading>{label}</SectionHeading>
        <button
          type="button"
          onClick={onAdd}
          className="flex items-center gap-1 rounded-lg px-2 py-1 font-heading text-[10px] font-bold uppercase tracking-widest text-primary transition-colors hover:bg-primary/10"
        >
          <Plus className="h-3 w-3" />
          Add Entry
        </button>
      </div>
      {items.length === 0 ? (
        <p className="py-6 text-center text-xs italic text-muted-foreground/60">No entries defined</p>
      ) : (
        <ul className="space-y-2">
          {items.map((row, index) => (
            <li
              key={index}
              className="group flex items-center gap-2 rounded-xl border border-border/50 bg-secondary/10 pl-3 focus-within:border-primary/50"
            >
              <Checkbox checked={isEnabled(row)} onChange={(enabled) => onUpdate(index, "enabled", enabled)} />
              <RowInput
                value={row.key}
                placeholder="Key"
                mono={mono}
                onChange={(text) => onUpdate(index, "key", text)}
              />
              <span className="h-5 w-px shrink-0 bg-border/50" />
              <RowInput
                value={row.value}
                placeholder="Value"
                mono={mono}
                onChange={(text) => onUpdate(index, "value", text)}
              />
              <button
                type="button"
                aria-label="Remove"
                onClick={() => onRemove(index)}
                className="mr-1 rounded-lg p-2 text-muted-foreground opacity-0 transition-opacity hover:text-destructive group-hover:opacity-100"
              >
                <X className="h-3.5 w-3.5" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
