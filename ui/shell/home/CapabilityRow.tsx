import type { ReactNode } from "react";

export interface CapabilityRowProps {
  icon: ReactNode;
  title: string;
  desc: string;
}

export function CapabilityRow({ icon, title, desc }: CapabilityRowProps) {
  return (
    <div className="flex items-start gap-4">
      <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl border border-white/5 bg-white/[0.02] [&_svg]:h-4 [&_svg]:w-4">
        {icon}
      </div>
      <div>
        <h3 className="text-sm font-bold tracking-tight">{title}</h3>
        <p className="text-xs leading-relaxed font-medium text-foreground/40">{desc}</p>
      </div>
    </div>
  );
}
