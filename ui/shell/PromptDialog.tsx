import { Check, X } from "lucide-react";
import { useState } from "react";
import { Button } from "./Button";

// What opens a prompt, as the page keeps it.
export interface PromptDialogState {
  isOpen: boolean;
  title: string;
  message: string;
  onConfirm: (value: string) => void;
  placeholder?: string;
  defaultValue?: string;
}

export interface PromptDialogProps extends PromptDialogState {
  onClose: () => void;
}

export function PromptDialog({
  isOpen,
  title,
  message,
  onConfirm,
  onClose,
  defaultValue = "",
  placeholder = "Type here...",
}: PromptDialogProps) {
  const [text, setText] = useState(defaultValue);
  const [shown, setShown] = useState({ isOpen, defaultValue });

  // Every opening starts from the default, even after an edit was cancelled.
  // Reset while rendering, so the old text never shows for a frame.
  if (shown.isOpen !== isOpen || shown.defaultValue !== defaultValue) {
    setShown({ isOpen, defaultValue });
    if (isOpen) setText(defaultValue);
  }

  if (!isOpen) return null;
  const trimmed = text.trim();
  const confirm = () => {
    if (trimmed !== "") onConfirm(trimmed);
  };

  return (
    <div
      className="fixed inset-0 z-200 flex items-center justify-center p-4"
      role="dialog"
      aria-modal="true"
      aria-label={title}
    >
      <div className="absolute inset-0 bg-black/60 backdrop-blur-xs" />
      <div className="relative w-full max-w-md rounded-[32px] border border-border/50 bg-card p-8 shadow-2xl">
        <div className="mb-4 flex items-center justify-between">
          <h2 className="font-heading text-xl font-black tracking-tight uppercase">{title}</h2>
          <Button variant="ghost" size="icon" className="rounded-full" aria-label="Close" onClick={onClose}>
            <X className="h-4 w-4" />
          </Button>
        </div>
        <p className="mb-4 text-sm leading-relaxed text-muted-foreground">{message}</p>
        <input
          autoFocus
          type="text"
          value={text}
          placeholder={placeholder}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") confirm();
          }}
          className="mb-6 w-full rounded-2xl border border-border/50 bg-secondary/30 px-4 py-3 text-sm outline-none focus:ring-2 focus:ring-primary/50"
        />
        <div className="flex gap-3">
          <Button
            variant="secondary"
            className="h-12 flex-1 rounded-2xl text-[10px] font-black uppercase"
            onClick={onClose}
          >
            Cancel
          </Button>
          <Button
            className="h-12 flex-1 gap-2 rounded-2xl text-[10px] font-black uppercase shadow-lg shadow-primary/20"
            disabled={trimmed === ""}
            onClick={confirm}
          >
            <Check className="h-4 w-4" />
            Confirm
          </Button>
        </div>
      </div>
    </div>
  );
}
