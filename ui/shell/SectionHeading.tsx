import type { ReactNode } from "react";

export function SectionHeading({ children }: { children: ReactNode }) {
  return (
    <h3 className="font-heading text-[11px] font-bold uppercase tracking-widest text-muted-foreground">{children}</h3>
  );
}
