import { Save } from "lucide-react";
import { Button } from "./Button";

export interface SaveRequestDialogProps {
  isOpen: boolean;
  requestName: string;
  onNameChange: (name: string) => void;
  onSave: () => void;
  onClose: () => void;
}

// Saves whatever the name holds; an empty name is the caller's to judge.
export function SaveRequestDialog({ isOpen, requestName, onNameChange, onSave, onClose }: SaveRequestDialogProps) {
  if (!isOpen) return null;
  return (
    <div
      className="fixed inset-0 z-100 flex items-center justify-center p-4"
      role="dialog"
      aria-modal="true"
      aria-label="Save Request"
    >
      <div
        data-testid="dialog-backdrop"
        className="absolute inset-0 bg-background/60 backdrop-blur-xs"
        onClick={onClose}
      />
      <div className="animate-slide-in relative w-full max-w-sm rounded-3xl border border-border/50 bg-card/90 p-8 shadow-2xl backdrop-blur-xl">
        <div className="mb-6 flex h-12 w-12 items-center justify-center rounded-2xl bg-primary/10 text-primary">
          <Save className="h-6 w-6" />
        </div>
        <h2 className="font-heading text-xl font-black">Save Request</h2>
        <p className="mt-1 mb-6 font-body text-xs text-muted-foreground">
          Give your request a clear, descriptive name.
        </p>
        <label
          className="mb-2 block font-heading text-[10px] font-black text-muted-foreground/60 uppercase"
          htmlFor="save-request-name"
        >
          Request Name
        </label>
        <input
          id="save-request-name"
          autoFocus
          type="text"
          value={requestName}
          placeholder="e.g. Login API"
          onChange={(event) => onNameChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") onSave();
            else if (event.key === "Escape") onClose();
          }}
          className="mb-8 w-full rounded-2xl border border-border/50 bg-secondary/30 px-4 py-3 text-sm outline-none focus:ring-2 focus:ring-primary/50"
        />
        <div className="flex gap-3">
          <Button className="h-12 flex-1 rounded-2xl shadow-lg shadow-primary/20" onClick={onSave}>
            Save to Collection
          </Button>
          <Button variant="outline" className="h-12 flex-1 rounded-2xl" onClick={onClose}>
            Cancel
          </Button>
        </div>
      </div>
    </div>
  );
}
