import { Send } from "lucide-react";
import { memo } from "react";
import { Button } from "../../shell/Button";
import { usePageWidth, type WidthStep } from "./usePageWidth";

export function sendLabel(step: WidthStep, loading: boolean, method: string): string {
  if (loading) return step === "wide" ? "Sending..." : "...";
  if (step === "narrow") return "";
  if (method === "DELETE") return step === "wide" ? "Delete Resources" : "Delete";
  return step === "wide" ? "Send Request" : "Send";
}

export interface SendButtonProps {
  method: string;
  loading: boolean;
  onSend: () => void;
}

export const SendButton = memo(function SendButton({ method, loading, onSend }: SendButtonProps) {
  const label = sendLabel(usePageWidth(), loading, method);
  return (
    <Button
      variant={method === "DELETE" ? "destructive" : "primary"}
      disabled={loading}
      onClick={onSend}
      aria-label={label === "" ? "Send" : undefined}
      data-testid="send-button"
      // Every send presses the button and turns it disabled and back, and
      // each frame of an animation of that is a repaint of the whole window
      // where the engine paints without a GPU: its states show at once.
      className="h-10 shrink-0 gap-2 px-5 transition-none"
    >
      {label}
      {!loading && <Send className="h-4 w-4" />}
    </Button>
  );
});
