import { joinClassNames } from "../../shell/classNames";

export function StatusChip({ status, ok }: { status: string; ok: boolean }) {
  return (
    <span
      data-testid="status-chip"
      data-tone={ok ? "primary" : "destructive"}
      className={joinClassNames(
        "whitespace-nowrap rounded-full border px-2.5 py-0.5 font-mono text-[10px] font-bold",
        ok
          ? "border-primary/20 bg-primary/10 text-primary"
          : "border-destructive/20 bg-destructive/10 text-destructive",
      )}
    >
      {`${status} ${ok ? "OK" : "Error"}`}
    </span>
  );
}
