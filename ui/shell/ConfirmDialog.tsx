import { Sparkles, Trash2, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "./Button";
import { mergeClasses } from "./classNames";

export type ConfirmVariant = "destructive" | "primary" | "warning";

// What opens a confirmation, as the page keeps it.
export interface ConfirmDialogState {
  isOpen: boolean;
  title: string;
  message: string;
  onConfirm: () => void;
  confirmText?: string;
  cancelText?: string;
  variant?: ConfirmVariant;
}

export interface ConfirmDialogProps extends Omit<ConfirmDialogState, "variant"> {
  onClose: () => void;
  variant?: ConfirmVariant | (string & {});
}

const TILES: Record<string, { tint: string; icon: ReactNode }> = {
  destructive: { tint: "bg-destructive/10 text-destructive", icon: <Trash2 className="h-6 w-6" aria-label="delete" /> },
  primary: { tint: "bg-primary/10 text-primary", icon: <Sparkles className="h-6 w-6" aria-label="confirm" /> },
  warning: {
    tint: "bg-[rgb(249,115,22)]/10 text-[rgb(249,115,22)]",
    icon: <TriangleAlert className="h-6 w-6" aria-label="warning" />,
  },
};

const CONFIRM_SHADOW: Record<string, string> = {
  destructive: "shadow-lg shadow-destructive/20",
  primary: "shadow-lg shadow-primary/20",
};

export function ConfirmDialog({
  isOpen,
  title,
  message,
  onConfirm,
  onClose,
  confirmText = "Delete",
  cancelText = "Keep",
  variant = "destructive",
}: ConfirmDialogProps) {
  if (!isOpen) return null;
  const tile = Object.hasOwn(TILES, variant) ? TILES[variant] : undefined;
  return (
    <div
      className="fixed inset-0 z-100 flex items-center justify-center p-4"
      role="dialog"
      aria-modal="true"
      aria-label={title}
    >
      <div
        data-testid="dialog-backdrop"
        className="absolute inset-0 bg-background/60 backdrop-blur-xs"
        onClick={onClose}
      />
      <div className="animate-slide-in relative w-full max-w-sm rounded-3xl border border-border/50 bg-card/90 p-8 shadow-2xl backdrop-blur-xl">
        <div className={mergeClasses("mb-6 flex h-12 w-12 items-center justify-center rounded-2xl", tile?.tint)}>
          {tile?.icon}
        </div>
        <h2 className="font-heading text-xl font-black">{title}</h2>
        <p className="mt-2 mb-8 font-body text-sm leading-relaxed text-muted-foreground">{message}</p>
        <div className="flex gap-3">
          <Button
            variant={variant === "destructive" ? "destructive" : "primary"}
            className={mergeClasses(
              "h-12 flex-1 rounded-2xl",
              Object.hasOwn(CONFIRM_SHADOW, variant) && CONFIRM_SHADOW[variant],
            )}
            onClick={onConfirm}
          >
            {confirmText}
          </Button>
          <Button variant="outline" className="h-12 flex-1 rounded-2xl" onClick={onClose}>
            {cancelText}
          </Button>
        </div>
      </div>
    </div>
  );
}
