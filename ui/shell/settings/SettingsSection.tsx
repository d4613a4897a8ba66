import type { ReactNode } from "react";

export interface SettingsSectionProps {
  id?: string;
  title: string;
  description: string;
  children: ReactNode;
}

// One block of the content pane: its heading, the line under it, and what it
// edits. Sections that a navigation entry points at carry that entry's id.
export function SettingsSection({ id, title, description, children }: SettingsSectionProps) {
  return (
    <section id={id} aria-label={title} className="flex flex-col gap-6">
      <div>
        <h3 className="font-heading text-lg font-black tracking-tight uppercase">{title}</h3>
        <p className="mt-1 text-sm text-muted-foreground">{description}</p>
      </div>
      {children}
    </section>
  );
}
