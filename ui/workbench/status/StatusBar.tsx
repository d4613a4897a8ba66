import { memo, type ReactNode } from "react";
import { CircleAlert, CircleCheck, Clock, Cloud, Cpu, Globe, RefreshCw, Wifi, Zap } from "lucide-react";
import { joinClassNames, mergeClasses } from "../../shell/classNames";
import { PAGE_VERSION } from "../../shell/home/version";
import type { User } from "../../store/records";
import type { ApiResponse } from "../../store/records";
import { useBoxWidth } from "../layout/useBoxWidth";
import { barClock, isErrorStatus, isLaunchPeriod } from "./statusRules";
import { shownStatusItems } from "./statusLayout";

export interface StatusBarProps {
  activeEnv: string;
  response: Pick<ApiResponse, "status" | "time" | "size"> | null;
  loading: boolean;
  user: User | null;
  lastSynced: string | null;
  syncing: boolean;
  /** The moment the bar is drawn at; tests pass a fixed one. */
  clock?: () => Date;
}

const LABEL = "text-[8px] font-black uppercase tracking-widest";

// Made once: the bar is drawn again with each answer, and its icons never change.
const ERROR_ICON = <CircleAlert className="h-3 w-3" />;
const OK_ICON = <CircleCheck className="h-3 w-3" />;
const CLOCK_ICON = <Clock className="h-3 w-3 shrink-0" />;
const SIZE_ICON = <Zap className="h-3 w-3 shrink-0" />;
const ENVIRONMENT_ICON = <Globe className="h-3 w-3 shrink-0 group-hover:text-primary" />;
const VERSION_ICON = <Cpu className="h-3 w-3" />;
const ADDRESS_ICON = <Wifi className="h-3 w-3" />;

// A divider travels with the item after it, so a hidden item leaves no
// dangling line behind.
function Item({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <div className={mergeClasses("flex shrink-0 items-center gap-3", className)}>
      <span aria-hidden="true" className="h-4 w-px shrink-0 bg-border" />
      {children}
    </div>
  );
}

// The one item that never yields: in a narrow bar its label is shortened.
function Readiness({ loading }: { loading: boolean }) {
  return (
    <div className="flex min-w-0 items-center gap-1.5 rounded-full bg-foreground/5 px-2 py-0.5">
      <span
        data-testid="readiness-dot"
        className={joinClassNames(
          "h-1.5 w-1.5 shrink-0 rounded-full",
          loading ? "pulse-steps bg-primary" : "bg-[#10B981]",
        )}
      />
      <span className={joinClassNames(LABEL, "truncate")}>System Ready</span>
    </div>
  );
}

function uploadText(syncing: boolean, lastSynced: string | null): string {
  return syncing ? "Syncing..." : lastSynced ? `Synced ${lastSynced}` : "Cloud Active";
}

function UploadState({ syncing, text }: { syncing: boolean; text: string }) {
  return (
    <div
      data-testid="upload-state"
      className="flex items-center gap-1.5 rounded-full bg-primary/10 px-2 py-0.5 text-primary"
    >
      {syncing ? (
        <RefreshCw data-testid="syncing-icon" className="h-3 w-3 shrink-0 animate-spin" />
      ) : (
        <Cloud className="h-3 w-3 shrink-0" />
      )}
      <span className={joinClassNames(LABEL, "whitespace-nowrap")}>{text}</span>
    </div>
  );
}

type Answer = Pick<ApiResponse, "status" | "time" | "size">;

function LastAnswer({ response, detail }: { response: Answer; detail: boolean }) {
  const error = isErrorStatus(response.status);
  return (
    <>
      <div
        data-testid="last-answer"
        className={joinClassNames(
          "flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-full px-2 py-0.5 font-bold",
          error ? "bg-[#EF4444]/10 text-[#F87171]" : "bg-[#10B981]/10 text-[#34D399]",
        )}
      >
        {error ? ERROR_ICON : OK_ICON}
        <span>
          {response.status}
          <span className="hidden sm:inline">{error ? " Error" : " OK"}</span>
        </span>
      </div>
      {detail && (
        <div
          data-testid="answer-detail"
          className="hidden min-w-0 items-center gap-3 whitespace-nowrap opacity-60 md:flex"
        >
          <span className="flex min-w-0 items-center gap-1">
            {CLOCK_ICON}
            <span className="truncate">{response.time}</span>
          </span>
          <span className="flex min-w-0 items-center gap-1">
            {SIZE_ICON}
            <span className="truncate">{response.size}</span>
          </span>
        </div>
      )}
    </>
  );
}

// Drawn again only when what it shows changes, not with each keystroke in the
// request bar.
export const StatusBar = memo(function StatusBar({
  activeEnv,
  response,
  loading,
  user,
  lastSynced,
  syncing,
  clock = barClock,
}: StatusBarProps) {
  const [barRef, barWidth] = useBoxWidth<HTMLElement>();
  const notice = isLaunchPeriod(clock());
  const answer = response != null && !loading ? response : null;
  const upload = user != null ? uploadText(syncing, lastSynced) : null;
  const shown = shownStatusItems({
    barWidth,
    pageWidth: window.innerWidth,
    notice,
    activeEnv,
    upload,
    answer: answer && {
      label: `${answer.status} ${isErrorStatus(answer.status) ? "Error" : "OK"}`,
      time: String(answer.time),
      size: String(answer.size),
    },
  });

  // No backdrop blur behind the translucent card colour: the bar lies over the
  // plain page background, where a blur looks the same but is drawn again on
  // every frame of any animation in the window.
  //
  // While the launch notice shows, both groups take an equal share of the
  // width around it, which keeps it in the middle of the bar.
  const group = notice ? "min-w-0 flex-1 basis-0" : "min-w-0";
  return (
    <footer
      ref={barRef}
      className="flex h-8 shrink-0 select-none items-center justify-between gap-4 border-t border-border bg-card/30 px-4 text-[10px] text-muted-foreground"
    >
      <div className={joinClassNames("flex items-center gap-3", group)}>
        <Readiness loading={loading} />
        {shown.has("environment") && (
          <Item className="group min-w-0 shrink">
            {ENVIRONMENT_ICON}
            <span className={joinClassNames(LABEL, "max-w-[60px] truncate md:max-w-none")}>{activeEnv}</span>
          </Item>
        )}
        {upload !== null && shown.has("upload") && (
          <Item className="hidden sm:flex">
            <UploadState syncing={syncing} text={upload} />
          </Item>
        )}
        {answer && shown.has("answer") && (
          <Item className="min-w-0 shrink">
            <LastAnswer response={answer} detail={shown.has("answerDetail")} />
          </Item>
        )}
      </div>

      {notice && (
        <span className="pointer-events-none shrink-0 pulse-steps whitespace-nowrap rounded-full bg-primary/10 px-3 py-0.5 text-[9px] font-black uppercase tracking-widest text-primary">
          Launch Week 🎉
        </span>
      )}

      <div className={joinClassNames("flex items-center justify-end gap-4", group)}>
        {shown.has("version") && (
          <span className="hidden shrink-0 items-center gap-1.5 hover:text-foreground lg:flex">
            {VERSION_ICON}
            <span className={joinClassNames(LABEL, "whitespace-nowrap")}>Quorvell v{PAGE_VERSION}</span>
          </span>
        )}
        {shown.has("address") && (
          <span className="hidden shrink-0 items-center gap-1.5 hover:text-foreground md:flex">
            {ADDRESS_ICON}
            <span className={joinClassNames(LABEL, "whitespace-nowrap")}>Localhost: 1420</span>
          </span>
        )}
      </div>
    </footer>
  );
});
