import type { ReactNode } from "react";
import { CircleAlert, CircleCheck, Clock, Cloud, Cpu, Globe, RefreshCw, Wifi, Zap } from "lucide-react";
import { joinClassNames, mergeClasses } from "../../shell/classNames";
import { PAGE_VERSION } from "../../shell/home/version";
import type { User } from "../../store/records";
import type { ApiResponse } from "../../store/records";
import { isErrorStatus, isLaunchPeriod } from "./statusRules";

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

// A divider travels with the item after it, so a hidden item leaves no
// dangling line behind.
function Item({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <div className={mergeClasses("flex items-center gap-3", className)}>
      <span aria-hidden="true" className="h-4 w-px bg-border" />
      {children}
    </div>
  );
}

function Readiness({ loading }: { loading: boolean }) {
  return (
    <div className="flex items-center gap-1.5 rounded-full bg-foreground/5 px-2 py-0.5">
      <span
        data-testid="readiness-dot"
        className={joinClassNames("h-1.5 w-1.5 rounded-full", loading ? "animate-pulse bg-primary" : "bg-[#10B981]")}
      />
      <span className={LABEL}>System Ready</span>
    </div>
  );
}

function UploadState({ syncing, lastSynced }: { syncing: boolean; lastSynced: string | null }) {
  const text = syncing ? "Syncing..." : lastSynced ? `Synced ${lastSynced}` : "Cloud Active";
  return (
    <div data-testid="upload-state" className="flex items-center gap-1.5 rounded-full bg-primary/10 px-2 py-0.5 text-primary">
      {syncing ? (
        <RefreshCw data-testid="syncing-icon" className="h-3 w-3 animate-spin" />
      ) : (
        <Cloud className="h-3 w-3" />
      )}
      <span className={LABEL}>{text}</span>
    </div>
  );
}

function LastAnswer({ response }: { response: Pick<ApiResponse, "status" | "time" | "size"> }) {
  const error = isErrorStatus(response.status);
  return (
    <>
      <div
        data-testid="last-answer"
        className={joinClassNames(
          "flex items-center gap-1.5 rounded-full px-2 py-0.5 font-bold",
          error ? "bg-[#EF4444]/10 text-[#F87171]" : "bg-[#10B981]/10 text-[#34D399]",
        )}
      >
        {error ? <CircleAlert className="h-3 w-3" /> : <CircleCheck className="h-3 w-3" />}
        <span>
          {response.status}
          <span className="hidden sm:inline">{error ? " Error" : " OK"}</span>
        </span>
      </div>
      <div className="hidden items-center gap-3 opacity-60 md:flex">
        <span className="flex items-center gap-1">
          <Clock className="h-3 w-3" />
          {response.time}
        </span>
        <span className="flex items-center gap-1">
          <Zap className="h-3 w-3" />
          {response.size}
        </span>
      </div>
    </>
  );
}

export function StatusBar({ activeEnv, response, loading, user, lastSynced, syncing, clock = () => new Date() }: StatusBarProps) {
  // No backdrop blur behind the translucent card colour: the bar lies over the
  // plain page background, where a blur looks the same but is drawn again on
  // every frame of any animation in the window.
  return (
    <footer className="relative flex h-8 shrink-0 select-none items-center justify-between border-t border-border bg-card/30 px-4 text-[10px] text-muted-foreground">
      <div className="flex items-center gap-3">
        <Readiness loading={loading} />
        <Item className="group">
          <Globe className="h-3 w-3 group-hover:text-primary" />
          <span className={joinClassNames(LABEL, "max-w-[60px] truncate md:max-w-none md:overflow-visible")}>{activeEnv}</span>
        </Item>
        {user != null && (
          <Item className="hidden sm:flex">
            <UploadState syncing={syncing} lastSynced={lastSynced} />
          </Item>
        )}
        {response != null && !loading && (
          <Item>
            <LastAnswer response={response} />
          </Item>
        )}
      </div>

      {isLaunchPeriod(clock()) && (
        <div className="pointer-events-none absolute top-1/2 left-1/2 -translate-x-1/2 -translate-y-1/2">
          <span className="animate-pulse rounded-full bg-primary/10 px-3 py-0.5 text-[9px] font-black uppercase tracking-widest text-primary">
            Launch Week 🎉
          </span>
        </div>
      )}

      <div className="flex items-center gap-4">
        <span className="hidden items-center gap-1.5 hover:text-foreground lg:flex">
          <Cpu className="h-3 w-3" />
          <span className={LABEL}>Quorvell v{PAGE_VERSION}</span>
        </span>
        <span className="hidden items-center gap-1.5 hover:text-foreground md:flex">
          <Wifi className="h-3 w-3" />
          <span className={LABEL}>Localhost: 1420</span>
        </span>
      </div>
    </footer>
  );
}
