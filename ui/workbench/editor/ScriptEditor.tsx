import { CodeEditor } from "../code/CodeEditor";
import { SCRIPT_EDITOR } from "../code/editorUses";
import { SectionHeading } from "../../shell/SectionHeading";

export interface ScriptEditorProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
}

export function ScriptEditor({ label, value, onChange }: ScriptEditorProps) {
  return (
    <section className="min-w-0 flex-1 space-y-3">
      <SectionHeading>{label}</SectionHeading>
      <div className="h-[250px] overflow-hidden rounded-xl border border-border/50">
        <CodeEditor {...SCRIPT_EDITOR} value={value} onChange={onChange} ariaLabel={label} />
      </div>
    </section>
  );
}
