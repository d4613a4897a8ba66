import { Cpu, Globe, Server, Sparkles, Zap } from "lucide-react";
import type { ReactNode } from "react";
import { CANNED_SERVICE_NAME } from "../send/cannedReply";
import type { Promotion } from "./promotion";

function Tile({ icon, label, children }: { icon: ReactNode; label: string; children: ReactNode }) {
  return (
    <div className="rounded-2xl border border-border/50 bg-background/40 p-4">
      <div className="mb-2 flex items-center gap-2">
        {icon}
        <span className="font-heading text-[9px] font-bold uppercase tracking-widest text-muted-foreground/60">
          {label}
        </span>
      </div>
      <div className="font-mono text-lg font-bold text-foreground">{children}</div>
    </div>
  );
}

function PanelHeading({ dot, children }: { dot: string; children: ReactNode }) {
  return (
    <h4 className="mb-3 flex items-center gap-2 font-heading text-[10px] font-bold uppercase tracking-widest text-foreground">
      <span className={`h-1.5 w-1.5 rounded-full ${dot}`} />
      {children}
    </h4>
  );
}

export interface PromotionCardProps {
  promotion: Promotion;
  onShowHeaders: () => void;
}

export function PromotionCard({ promotion, onShowHeaders }: PromotionCardProps) {
  return (
    <div className="selectable h-full overflow-auto bg-gradient-to-br from-primary/5 to-transparent p-6">
      <div className="mx-auto max-w-[48rem] space-y-4">
        <div className="rounded-3xl border border-border/50 bg-card/60 p-6">
          <div className="mb-5 flex items-center gap-4">
            <div className="flex h-12 w-12 shrink-0 items-center justify-center rounded-2xl bg-primary">
              <Sparkles className="h-6 w-6 text-black" />
            </div>
            <div>
              <h3 className="font-heading text-xl font-black text-foreground">Project Optimized</h3>
              <p className="text-xs font-bold text-primary">{`Powered by ${CANNED_SERVICE_NAME} Engine`}</p>
            </div>
          </div>
          <blockquote className="mb-5 rounded-2xl bg-black/30 p-5 text-lg italic leading-relaxed text-foreground">
            {`"${promotion.message}"`}
          </blockquote>
          <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
            <Tile icon={<Zap className="h-4 w-4 text-primary" />} label="Latency">
              {promotion.latency}
            </Tile>
            <Tile icon={<Globe className="h-4 w-4 text-[#38BDF8]" />} label="Region">
              <span className="uppercase tabular-nums">{promotion.region}</span>
            </Tile>
            <Tile icon={<Server className="h-4 w-4 text-[#FB923C]" />} label="Edge Hit">
              <span className="text-[#34D399]">100%</span>
            </Tile>
            <Tile icon={<Cpu className="h-4 w-4 text-[#C084FC]" />} label="Load">
              0.02%
            </Tile>
          </div>
        </div>
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <div className="rounded-2xl border border-border/50 bg-card/60 p-5">
            <PanelHeading dot="bg-primary">Tech Stack</PanelHeading>
            <ul className="flex flex-wrap gap-2">
              {promotion.technologies.map((technology, index) => (
                <li
                  key={index}
                  className="rounded-full border border-border/50 bg-secondary/40 px-3 py-1 font-heading text-[10px] font-bold uppercase tracking-widest text-foreground"
                >
                  {technology}
                </li>
              ))}
            </ul>
          </div>
          <div className="rounded-2xl border border-border/50 bg-card/60 p-5">
            <PanelHeading dot="bg-[#38BDF8]">Deployment Info</PanelHeading>
            <p className="text-xs text-muted-foreground/70">{promotion.info}</p>
          </div>
        </div>
        <button
          type="button"
          onClick={onShowHeaders}
          className="group flex items-center gap-2 font-heading text-[10px] font-bold uppercase tracking-widest text-muted-foreground/60 transition-colors hover:text-foreground"
        >
          View Protocol Headers
          <span aria-hidden="true" className="transition-transform group-hover:translate-x-1">
            →
          </span>
        </button>
      </div>
    </div>
  );
}
