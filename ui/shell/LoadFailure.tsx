import type { ReactNode } from "react";
import { Button } from "./Button";

export interface LoadFailureProps {
  // What could not be loaded, as the sentence's subject: "The workspace".
  what: string;
  // What went wrong with it, the sentence's rest.
  outcome?: string;
  reason: string;
  onRetry: () => void;
  // Further ways out, beside the retry.
  children?: ReactNode;
}

// Stands where a view would be when its code could not be loaded, or when it
// failed while drawing, so the window says what went wrong instead of
// staying empty.
export function LoadFailure({ what, outcome = "could not be loaded", reason, onRetry, children }: LoadFailureProps) {
  return (
    <div role="alert" className="flex flex-1 flex-col items-center justify-center gap-4 p-6 text-center">
      <p className="text-sm font-semibold text-foreground">{`${what} ${outcome}.`}</p>
      <p className="max-w-md text-xs break-words text-muted-foreground">{reason}</p>
      <div className="flex gap-3">
        <Button size="sm" onClick={onRetry}>
          Try again
        </Button>
        {children}
      </div>
    </div>
  );
}
