import { X } from "lucide-react";
import { windowDragMarker } from "../native/window";
import { Button } from "../shell/Button";
import { Logo } from "../shell/Logo";
import type { Theme } from "../shell/themes";
import type { ToastOptions } from "../shell/toastContext";
import type { KeyValue, MethodCasing } from "../store/records";

// What the settings screen receives from the root view.
export interface SettingsScreenProps {
  onClose: () => void;
  activeTheme: Theme;
  onApplyTheme: (theme: Theme) => void;
  themes: readonly Theme[];
  methodCasing: MethodCasing;
  onMethodCasingChange: (casing: MethodCasing) => void;
  onExportWorkspace: () => void;
  onImportWorkspace: () => void;
  themeMode: string;
  onThemeModeChange: (mode: string) => void;
  defaultHeaders: KeyValue[];
  onDefaultHeadersChange: (headers: KeyValue[]) => void;
  toast: (options: ToastOptions) => string;
  updateToast: (id: string, patch: Partial<ToastOptions>) => void;
}

// The settings overlay with its header and close button; its sections come
// with the settings screen itself.
export function SettingsPlaceholder({ onClose }: SettingsScreenProps) {
  return (
    <div role="region" aria-label="Settings" className="fixed inset-0 z-100 flex flex-col bg-background pt-10">
      <div {...windowDragMarker} className="fixed inset-x-0 top-0 z-110 h-10" />
      <header
        {...windowDragMarker}
        className="flex h-16 shrink-0 items-center justify-between border-b border-border/50 bg-card/30 px-8 backdrop-blur-[24px]"
      >
        <div className="pointer-events-none flex items-center gap-4">
          <Logo variant="box" />
          <span className="h-8 w-px bg-border" />
          <div>
            <h2 className="font-heading text-sm font-black tracking-[0.1em] uppercase">Settings</h2>
            <p className="text-[10px] font-medium text-muted-foreground uppercase">Customize your workspace</p>
          </div>
        </div>
        <Button variant="ghost" size="icon" title="Close" aria-label="Close settings" className="rounded-xl hover:bg-secondary" onClick={onClose}>
          <X className="h-5 w-5" />
        </Button>
      </header>
    </div>
  );
}
