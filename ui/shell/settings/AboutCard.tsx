import { Download } from "lucide-react";
import { Button } from "../Button";
import { PAGE_VERSION } from "../home/version";
import { Logo } from "../Logo";
import { manualUpdateCheck, type UpdateNotices } from "../update/updateFlow";

// The button stays enabled while a check runs: each press checks anew. The
// offer lives in the notices, so it outlasts the settings screen.
export function AboutCard(notices: UpdateNotices) {
  return (
    <div className="flex items-center justify-between rounded-2xl border bg-secondary/10 p-6">
      <div className="flex items-center gap-4">
        <Logo variant="box" />
        <div>
          <p className="text-sm font-bold">Quorvell Desktop</p>
          <p className="font-mono text-xs text-muted-foreground">v{PAGE_VERSION} (Beta)</p>
        </div>
      </div>
      <Button
        size="sm"
        variant="secondary"
        onClick={() => void manualUpdateCheck({ toast: notices.toast, updateToast: notices.updateToast })}
      >
        <Download className="mr-2 h-4 w-4" />
        Check for Updates
      </Button>
    </div>
  );
}
