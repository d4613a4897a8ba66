import type { KeyValue } from "../../store/records";
import { KeyValueEditor } from "../KeyValueEditor";
import { appendBlankRow, removeRow, updateRow, type RowField } from "../../store/keyValueRows";

export interface DefaultHeadersEditorProps {
  defaultHeaders: KeyValue[];
  onDefaultHeadersChange: (headers: KeyValue[]) => void;
}

// Each edit hands a new list on; removing the last row leaves a blank one, so
// the list is never empty.
export function DefaultHeadersEditor({ defaultHeaders, onDefaultHeadersChange }: DefaultHeadersEditorProps) {
  return (
    <div className="rounded-2xl border bg-secondary/10 p-4">
      <KeyValueEditor
        items={defaultHeaders}
        label="Global Headers"
        mono
        onUpdate={(index: number, field: RowField, value: string | boolean) =>
          onDefaultHeadersChange(updateRow(defaultHeaders, index, field, value))
        }
        onAdd={() => onDefaultHeadersChange(appendBlankRow(defaultHeaders))}
        onRemove={(index: number) => onDefaultHeadersChange(removeRow(defaultHeaders, index))}
      />
    </div>
  );
}
