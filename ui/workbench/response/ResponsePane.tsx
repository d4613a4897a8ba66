import { Copy, Send, Trash2 } from "lucide-react";
import { useEffect, useMemo } from "react";
import { joinClassNames, mergeClasses } from "../../shell/classNames";
import { flatText, type LongText } from "../../store/longText";
import { CodeEditor } from "../code/CodeEditor";
import { RESPONSE_EDITOR } from "../code/editorUses";
import { warmUpCodeEditor } from "../code/warmUp";
import { TabButton } from "../../shell/TabButton";
import type { ShownResponse } from "../types";
import { useBoxWidth } from "../layout/useBoxWidth";
import { HeadersTable } from "./HeadersTable";
import { headerLayout } from "./headerLayout";
import { HtmlPreview } from "./HtmlPreview";
import { PromotionCard } from "./PromotionCard";
import { bodyMode, readResponse, type ShownAnswer } from "./readResponse";
import { StatusChip } from "./StatusChip";
import { useHeightDrag } from "./useHeightDrag";
import { usePromotion } from "./usePromotion";

export type ResponseTab = "body" | "preview" | "headers";

export interface ResponsePaneProps {
  response: ShownResponse | null;
  setResponse: (response: ShownResponse | null) => void;
  activeResponseTab: ResponseTab | (string & {});
  setActiveResponseTab: (tab: ResponseTab) => void;
}

function Divider() {
  return <span className="h-3 w-px shrink-0 bg-border" />;
}

function NoResponse() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 text-muted-foreground/50">
      <div className="flex h-16 w-16 wait-steps items-center justify-center rounded-full border-2 border-dashed border-muted-foreground/30">
        <Send className="h-6 w-6" />
      </div>
      <p className="text-sm">No response yet</p>
    </div>
  );
}

function BodyView({ answer, onShowHeaders }: { answer: ShownAnswer; onShowHeaders: () => void }) {
  const promotion = usePromotion(answer.body);
  if (promotion) return <PromotionCard promotion={promotion} onShowHeaders={onShowHeaders} />;
  return (
    <CodeEditor
      {...RESPONSE_EDITOR}
      value={answer.body}
      mode={bodyMode(answer.contentType)}
      ariaLabel="Response Body"
    />
  );
}

// Made once, as the header is drawn again with each answer.
const COPY_ICON = <Copy className="h-3 w-3 shrink-0" />;
const CLEAR_ICON = <Trash2 className="h-3 w-3 shrink-0" />;

const ACTION =
  "flex items-center gap-1.5 rounded-lg px-2 py-1 uppercase tracking-widest opacity-50 transition-opacity hover:bg-secondary/50 hover:opacity-100";

export function ResponsePane({ response, setResponse, activeResponseTab, setActiveResponseTab }: ResponsePaneProps) {
  const { height, dragging, startDrag } = useHeightDrag();
  const answer = useMemo(() => readResponse(response), [response]);
  useEffect(() => warmUpCodeEditor(), []);

  const tabs: { key: ResponseTab; label: string }[] = [
    { key: "body", label: "Response Body" },
    ...(answer?.html ? [{ key: "preview" as const, label: "Preview" }] : []),
    { key: "headers", label: "Headers" },
  ];
  const [rowRef, paneWidth] = useBoxWidth<HTMLDivElement>();
  const layout = headerLayout({
    paneWidth,
    tabLabels: tabs.map((tab) => tab.label),
    answer: answer && { chip: `${answer.status} ${answer.ok ? "OK" : "Error"}`, time: answer.time, size: answer.size },
  });

  const copyBody = (body: string | LongText) => {
    // Nothing waits on the write, so a refusal must not surface as an unhandled rejection.
    try {
      navigator.clipboard.writeText(flatText(body)).catch(() => {});
    } catch {
      // No clipboard at all.
    }
  };

  const content = () => {
    if (!answer) return <NoResponse />;
    if (activeResponseTab === "preview") return <HtmlPreview answer={answer} />;
    if (activeResponseTab === "body")
      return <BodyView answer={answer} onShowHeaders={() => setActiveResponseTab("headers")} />;
    if (activeResponseTab === "headers") return <HeadersTable headers={answer.headers} />;
    return null;
  };

  // Translucent card colour without a backdrop blur: the pane lies over the
  // plain page background, where a blur looks the same, but it made the
  // engine blur the whole pane again on every frame of the waiting
  // animation, several cores' worth when drawing in software.
  return (
    <section
      aria-label="Response"
      style={{ height }}
      // The height asked for is kept, but where the window is too low for it
      // and the request tab's room above, the pane is drawn lower, down to
      // the least height a drag gives.
      className="relative flex min-h-[100px] shrink flex-col border-t border-border/50 bg-card/40"
    >
      <div
        data-testid="pane-drag-handle"
        onMouseDown={(event) => {
          event.preventDefault();
          startDrag();
        }}
        className={joinClassNames(
          "absolute -top-[3px] right-0 left-0 z-10 h-[6px] cursor-row-resize transition-colors",
          dragging ? "bg-primary" : "hover:bg-primary/50",
        )}
      />
      <div
        ref={rowRef}
        className={joinClassNames(
          "flex h-11 shrink-0 items-center justify-between whitespace-nowrap border-b border-border/50 px-4 text-[10px] uppercase",
          layout.compact ? "gap-2" : "gap-4",
        )}
      >
        <div className={joinClassNames("flex h-full min-w-0 items-center", layout.compact ? "gap-2" : "gap-4")}>
          <nav
            role="tablist"
            className={joinClassNames("flex h-full shrink-0 items-stretch", layout.compact ? "gap-2" : "gap-4")}
          >
            {tabs.map((tab) => (
              <TabButton
                key={tab.key}
                label={tab.label}
                active={activeResponseTab === tab.key}
                onClick={() => setActiveResponseTab(tab.key)}
                inactiveClassName="text-muted-foreground/60"
                className={layout.compact ? "px-0 tracking-wider" : undefined}
              />
            ))}
          </nav>
          {answer && layout.chip && (
            <div className="flex min-w-0 items-center gap-3 font-heading font-bold tracking-widest text-muted-foreground">
              <StatusChip status={answer.status} ok={answer.ok} />
              {layout.timeAndSize && (
                <>
                  <Divider />
                  <span data-testid="response-time" className="min-w-0 truncate">
                    Time <span className="font-mono text-foreground">{answer.time}</span>
                  </span>
                  <Divider />
                  <span data-testid="response-size" className="min-w-0 truncate">
                    Size <span className="font-mono text-foreground">{answer.size}</span>
                  </span>
                </>
              )}
            </div>
          )}
        </div>
        {answer && (
          <div className="flex shrink-0 items-center gap-2 font-heading font-bold tracking-widest text-muted-foreground">
            <button
              type="button"
              title={layout.actionLabels ? undefined : "Copy Body"}
              aria-label={layout.actionLabels ? undefined : "Copy Body"}
              onClick={() => copyBody(answer.body)}
              className={mergeClasses(ACTION, !layout.actionLabels && "px-1.5")}
            >
              {COPY_ICON}
              {layout.actionLabels && "Copy Body"}
            </button>
            <button
              type="button"
              title={layout.actionLabels ? undefined : "Clear Console"}
              aria-label={layout.actionLabels ? undefined : "Clear Console"}
              onClick={() => setResponse(null)}
              className={mergeClasses(ACTION, !layout.actionLabels && "px-1.5")}
            >
              {CLEAR_ICON}
              {layout.actionLabels && "Clear Console"}
            </button>
          </div>
        )}
      </div>
      <div className="relative min-h-0 flex-1">{content()}</div>
    </section>
  );
}
