import { Shield } from "lucide-react";
import type { ToastOptions } from "../../store/toastOptions";
import { Button } from "../Button";
import { copyMasterKey } from "./copyMasterKey";
import { SettingsSection } from "./SettingsSection";

export interface SecuritySectionProps {
  toast: (options: ToastOptions) => string;
  onImportKey: () => void;
}

const KEY_BUTTON = "h-10 w-full text-[10px] font-black tracking-widest uppercase";

// The master-key tools: copy the key to carry it to another device, or
// import one from there.
export function SecuritySection({ toast, onImportKey }: SecuritySectionProps) {
  return (
    <SettingsSection
      id="security"
      title="Security & Encryption"
      description="Manage your End-to-End Encryption (E2EE) keys. Keep this key safe!"
    >
      <div className="rounded-2xl border border-[#ef4444]/10 bg-[#ef4444]/5 p-6">
        <div className="flex items-start gap-4">
          <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-[#ef4444]/10">
            <Shield className="h-5 w-5 text-[#ef4444]" />
          </div>
          <div>
            <h4 className="font-bold text-[#ef4444]">Master Encryption Key</h4>
            <p className="mt-1 text-xs text-muted-foreground">
              This key is used to encrypt your data before sync. If you lose it, your cloud data is unrecoverable.
              Transfer this key to other devices to sync your workspace.
            </p>
          </div>
        </div>
        <div className="mt-6 grid grid-cols-1 gap-4 md:grid-cols-2">
          <Button
            variant="secondary"
            className={`${KEY_BUTTON} border border-[#ef4444]/20 hover:bg-[#ef4444]/10 hover:text-[#ef4444]`}
            onClick={() => void copyMasterKey(toast)}
          >
            Copy Master Key
          </Button>
          <Button variant="secondary" className={`${KEY_BUTTON} border border-border/50`} onClick={onImportKey}>
            Import Key
          </Button>
        </div>
      </div>
    </SettingsSection>
  );
}
