import { Terminal, Upload } from "lucide-react";
import { memo } from "react";
import { joinClassNames } from "../../shell/classNames";
import { copyAsCurl } from "../curl/curlActions";
import type { Request } from "../../store/records";
import { MethodSelect } from "./MethodSelect";
import { accessLevel, type AccessLevel, type MethodCasing } from "./methods";

const BADGE_COLOURS: Record<AccessLevel, string> = {
  Read: "border-[#10B981]/20 bg-[#10B981]/10 text-[#34D399]",
  Write: "border-[#F97316]/20 bg-[#F97316]/10 text-[#FB923C]",
  Danger: "border-destructive/30 bg-destructive/10 text-destructive",
};

export function AccessBadge({ method }: { method: string }) {
  const level = accessLevel(method);
  return (
    <span
      data-testid="access-badge"
      className={joinClassNames(
        "mr-1 hidden shrink-0 rounded-full border px-2 py-0.5 font-heading text-[9px] font-black uppercase tracking-widest sm:inline-flex",
        BADGE_COLOURS[level],
      )}
    >
      {level}
    </span>
  );
}

const ICON_BUTTON =
  "shrink-0 items-center justify-center rounded-lg p-2 text-muted-foreground transition-colors hover:bg-secondary/60 hover:text-foreground";
// Made once: React passes over the same element, so a keystroke does not
// draw the icons again.
const TERMINAL_ICON = <Terminal className="h-4 w-4" />;
const UPLOAD_ICON = <Upload className="h-4 w-4" />;

export interface UrlBoxProps {
  request: Request;
  setRequest: (request: Request) => void;
  methodCasing: MethodCasing;
  onImportCurl: () => void;
}

// The field takes no key of its own: Enter sends nothing; only the Send
// button does. Drawn again only when its own properties change, not when a
// keystroke's write-back changes the project list around it.
export const UrlBox = memo(function UrlBox({ request, setRequest, methodCasing, onImportCurl }: UrlBoxProps) {
  return (
    <div className="flex h-10 min-w-[300px] flex-1 items-center rounded-xl border border-border bg-secondary/20 pr-1 transition-[border-color,box-shadow] focus-within:border-primary focus-within:ring-2 focus-within:ring-primary/10">
      <MethodSelect
        value={request.method}
        casing={methodCasing}
        onChange={(method) => setRequest({ ...request, method })}
      />
      <span className="h-5 w-px shrink-0 bg-border" />
      <input
        type="text"
        // A saved request read from a file may have no URL; the field then
        // shows none instead of keeping the previous request's text.
        value={request.url ?? ""}
        placeholder="URL..."
        spellCheck={false}
        onChange={(event) => setRequest({ ...request, url: event.target.value })}
        className="h-full min-w-0 flex-1 text-ellipsis bg-transparent px-3 font-mono text-sm text-foreground placeholder:text-muted-foreground/50 focus:shadow-none"
      />
      <AccessBadge method={request.method} />
      <button
        type="button"
        title="Copy as cURL"
        onClick={() => copyAsCurl(request)}
        className={joinClassNames("hidden md:flex", ICON_BUTTON)}
      >
        {TERMINAL_ICON}
      </button>
      <button type="button" title="Import cURL" onClick={onImportCurl} className={joinClassNames("flex", ICON_BUTTON)}>
        {UPLOAD_ICON}
      </button>
    </div>
  );
});
