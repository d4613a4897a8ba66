import { PAGE_VERSION } from "../home/version";
import { Logo } from "../Logo";

export function AboutCard() {
  return (
    <div className="flex items-center justify-between rounded-2xl border bg-secondary/10 p-6">
      <div className="flex items-center gap-4">
        <Logo variant="box" />
        <div>
          <p className="text-sm font-bold">Quorvell Desktop</p>
          <p className="font-mono text-xs text-muted-foreground">v{PAGE_VERSION} (Beta)</p>
        </div>
      </div>
    </div>
  );
}
