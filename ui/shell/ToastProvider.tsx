import { CircleAlert, CircleCheck, Info, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { newId } from "../store/ids";
import type { ToastOptions } from "../store/toastOptions";
import { DEFAULT_TOAST_DURATION, ToastContext, type Notice } from "./toastContext";

const ICONS: Record<string, ReactNode> = {
  success: <CircleCheck className="h-5 w-5 shrink-0 text-[rgb(34,197,94)]" aria-label="success" />,
  error: <CircleAlert className="h-5 w-5 shrink-0 text-destructive" aria-label="error" />,
  info: <Info className="h-5 w-5 shrink-0 text-primary" aria-label="info" />,
};

function NoticeCard({ notice, onDismiss }: { notice: Notice; onDismiss: (id: string) => void }) {
  const icon = notice.type !== undefined ? ICONS[notice.type] : undefined;
  return (
    // No backdrop blur: the card lets a twentieth through, where a blur shows
    // at most a few levels, and painting one in software over the editor froze
    // the window for a second while it laid out a large answer.
    <div
      role="status"
      className="pointer-events-auto flex gap-3 rounded-xl border border-border/50 bg-card/95 p-4 shadow-lg"
    >
      {icon}
      <div className="min-w-0 flex-1">
        {/* Words stay whole; only a text longer than the line, as a file path, breaks inside. */}
        {notice.title ? <div className="text-sm font-semibold wrap-anywhere">{notice.title}</div> : null}
        {notice.description ? (
          <div className="text-xs leading-relaxed wrap-anywhere text-muted-foreground">{notice.description}</div>
        ) : null}
        {notice.action ? (
          <button
            type="button"
            className="mt-2 text-xs font-medium text-primary hover:underline"
            onClick={notice.action.onClick}
          >
            {notice.action.label}
          </button>
        ) : null}
      </div>
      <button
        type="button"
        aria-label="Close notice"
        className="shrink-0 self-start text-muted-foreground hover:text-foreground"
        onClick={() => onDismiss(notice.id)}
      >
        <X className="h-4 w-4" />
      </button>
    </div>
  );
}

const NOTICE_FIELDS = ["type", "title", "description", "action", "duration"] as const;

export function ToastProvider({ children }: { children?: ReactNode }) {
  const [notices, setNotices] = useState<Notice[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  // Kept apart from the notices, so a state update never calls one twice.
  const dismissHooks = useRef(new Map<string, () => void>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const dismiss = useCallback((id: string) => {
    setNotices((list) => {
      const next = list.filter((n) => n.id !== id);
      return next.length === list.length ? list : next;
    });
    const hook = dismissHooks.current.get(id);
    dismissHooks.current.delete(id);
    hook?.();
  }, []);

  const dismissLater = useCallback(
    (id: string, duration: number | undefined) => {
      if (typeof duration !== "number" || !(duration > 0)) return;
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        dismiss(id);
      }, duration);
      timers.current.add(timer);
    },
    [dismiss],
  );

  const toast = useCallback(
    (options: ToastOptions) => {
      const notice: Notice = {
        id: newId(),
        type: options.type ?? "info",
        title: options.title,
        description: options.description,
        action: options.action,
        duration: options.duration ?? DEFAULT_TOAST_DURATION,
      };
      if (options.onDismiss) dismissHooks.current.set(notice.id, options.onDismiss);
      setNotices((list) => [...list, notice]);
      dismissLater(notice.id, notice.duration);
      return notice.id;
    },
    [dismissLater],
  );

  // A field the patch names without a value is cleared; a duration in the
  // patch starts a new timer from now, and an earlier timer keeps running.
  const update = useCallback(
    (id: string, patch: Partial<ToastOptions>) => {
      setNotices((list) => {
        const index = list.findIndex((n) => n.id === id);
        if (index < 0) return list;
        const changed: Notice = { ...list[index] };
        for (const field of NOTICE_FIELDS) {
          if (!Object.hasOwn(patch, field)) continue;
          if (patch[field] === undefined) delete changed[field];
          else Object.assign(changed, { [field]: patch[field] });
        }
        const next = list.slice();
        next[index] = changed;
        return next;
      });
      if (Object.hasOwn(patch, "duration")) dismissLater(id, patch.duration);
    },
    [dismissLater],
  );

  const operations = useMemo(() => ({ toast, update, dismiss }), [toast, update, dismiss]);

  return (
    <ToastContext.Provider value={operations}>
      {children}
      <div className="pointer-events-none fixed right-4 bottom-4 z-250 flex w-full max-w-sm flex-col gap-2">
        {notices.map((notice) => (
          <NoticeCard key={notice.id} notice={notice} onDismiss={dismiss} />
        ))}
      </div>
    </ToastContext.Provider>
  );
}
