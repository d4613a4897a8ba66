import { AlertCircle, Info } from "lucide-react";
import { joinClassNames } from "../../shell/classNames";
import { CodeEditor } from "../code/CodeEditor";
import { JSON_BODY_EDITOR } from "../code/editorUses";
import type { BodyType, Request } from "../../store/records";
import { KeyValueEditor } from "../../shell/KeyValueEditor";
import type { RowOperations } from "./rowOperations";
import { SectionHeading } from "../../shell/SectionHeading";

export const BODY_TYPES: { value: BodyType; label: string }[] = [
  { value: "none", label: "None" },
  { value: "json", label: "JSON" },
  { value: "form-data", label: "Form Data" },
  { value: "url-encoded", label: "x-www-form-urlencoded" },
];

export interface BodyTabProps extends RowOperations {
  request: Request;
  setRequest: (request: Request) => void;
}

// Each body type keeps its own data; choosing a type changes only which one
// is shown and sent.
export function BodyTab({
  request,
  setRequest,
  updateKeyValuePair,
  addKeyValuePair,
  removeKeyValuePair,
}: BodyTabProps) {
  const rowEditor = (list: "formData" | "urlEncoded", label: string, mono: boolean) => (
    <KeyValueEditor
      items={request[list] ?? []}
      label={label}
      mono={mono}
      onUpdate={(index, field, value) => updateKeyValuePair(list, index, field, value)}
      onAdd={() => addKeyValuePair(list)}
      onRemove={(index) => removeKeyValuePair(list, index)}
    />
  );

  return (
    <div className="space-y-4">
      <div className="flex items-center gap-3">
        <SectionHeading>Request Body</SectionHeading>
        {request.method === "GET" && (
          <span className="flex pulse-steps items-center gap-1 font-heading text-[10px] font-bold uppercase tracking-widest text-orange-400">
            <AlertCircle className="h-3 w-3" />
            Note: Body is usually ignored for GET
          </span>
        )}
      </div>
      <div role="radiogroup" className="flex flex-wrap gap-2">
        {BODY_TYPES.map((type) => (
          <button
            key={type.value}
            type="button"
            role="radio"
            aria-checked={request.bodyType === type.value}
            onClick={() => setRequest({ ...request, bodyType: type.value })}
            className={joinClassNames(
              "rounded-lg px-3 py-1.5 font-heading text-[10px] font-bold uppercase tracking-widest transition-colors",
              request.bodyType === type.value
                ? "bg-primary text-primary-foreground"
                : "bg-secondary/30 text-muted-foreground hover:text-foreground",
            )}
          >
            {type.label}
          </button>
        ))}
      </div>
      {request.bodyType === "json" && (
        <div className="h-[400px] overflow-hidden rounded-xl border border-border/50">
          <CodeEditor
            {...JSON_BODY_EDITOR}
            value={request.body ?? ""}
            onChange={(body) => setRequest({ ...request, body })}
            ariaLabel="Request Body"
          />
        </div>
      )}
      {request.bodyType === "form-data" && rowEditor("formData", "Form Data", false)}
      {request.bodyType === "url-encoded" && rowEditor("urlEncoded", "URL Encoded Pairs", true)}
      {request.bodyType !== "json" && request.bodyType !== "form-data" && request.bodyType !== "url-encoded" && (
        <div className="flex flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-border/50 py-16 text-muted-foreground/60">
          <Info className="h-6 w-6" />
          <span className="font-heading text-[10px] font-bold uppercase tracking-widest">No Body Selected</span>
        </div>
      )}
    </div>
  );
}
