import { HardDrive, Info, Palette, Send, Shield, Type, X, type LucideIcon } from "lucide-react";
import { Fragment, useRef, useState } from "react";
import { windowDragMarker } from "../../native/window";
import type { KeyValue, MethodCasing } from "../../store/records";
import { Button } from "../Button";
import { Logo } from "../Logo";
import type { Theme } from "../themes";
import type { ToastOptions } from "../../store/toastOptions";
import { AboutCard } from "./AboutCard";
import { CasingControl } from "./CasingControl";
import { DefaultHeadersEditor } from "./DefaultHeadersEditor";
import { ModeCards } from "./ModeCards";
import { SecuritySection } from "./SecuritySection";
import { sectionScrollTop } from "./sectionScroll";
import { SettingsNavButton } from "./SettingsNavButton";
import { SettingsSection } from "./SettingsSection";
import { ThemeGrid } from "./ThemeGrid";
import { WorkspaceCards } from "./WorkspaceCards";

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
  // The notice operations belong to the update check and the master-key
  // tools; the screen itself shows no notice.
  toast: (options: ToastOptions) => string;
  updateToast: (id: string, patch: Partial<ToastOptions>) => void;
  // "Import Key" of the security section.
  onImportKey: () => void;
}

interface NavEntry {
  label: string;
  Icon: LucideIcon;
  target: string;
}

// The entries above the rule, then the one below it.
const NAV_GROUPS: readonly (readonly NavEntry[])[] = [
  [
    { label: "Appearance", Icon: Palette, target: "appearance" },
    { label: "Editor & Text", Icon: Type, target: "editor" },
    { label: "Requests", Icon: Send, target: "requests" },
    { label: "Data Management", Icon: HardDrive, target: "data" },
    { label: "Security", Icon: Shield, target: "security" },
  ],
  [{ label: "About & Updates", Icon: Info, target: "about" }],
];

const SECTION_RULE = <hr className="border-border/50" />;

export function SettingsScreen(props: SettingsScreenProps) {
  // The active mark follows presses only, never the pane's scrolling.
  const [activeSection, setActiveSection] = useState("appearance");
  const pane = useRef<HTMLDivElement>(null);

  const goTo = (target: string) => {
    setActiveSection(target);
    const section = document.getElementById(target);
    if (!section || !pane.current) return;
    pane.current.scrollTo({ top: sectionScrollTop(section, pane.current), behavior: "smooth" });
  };

  return (
    <div role="region" aria-label="Settings" className="fixed inset-0 z-100 flex flex-col bg-background pt-10">
      <div {...windowDragMarker} className="fixed inset-x-0 top-0 z-110 h-10" />
      <header
        {...windowDragMarker}
        className="flex h-16 shrink-0 items-center justify-between border-b border-border/50 bg-card/30 px-8 backdrop-blur-[24px]"
      >
        {/* Presses on the group reach the header, so all of it but the
            close button moves the window. */}
        <div className="pointer-events-none flex items-center gap-4">
          <Logo variant="box" />
          <span className="h-8 w-px bg-border" />
          <div>
            <h2 className="font-heading text-sm font-black tracking-[0.1em] uppercase">Settings</h2>
            <p className="text-[10px] font-medium text-muted-foreground uppercase">Customize your workspace</p>
          </div>
        </div>
        <Button
          variant="ghost"
          size="icon"
          title="Close"
          aria-label="Close settings"
          className="rounded-xl hover:bg-secondary"
          onClick={props.onClose}
        >
          <X className="h-5 w-5" />
        </Button>
      </header>

      <div className="flex min-h-0 flex-1">
        {/* Not a navigation landmark: the activity bar under the overlay is the page's one. */}
        <div
          role="group"
          aria-label="Settings sections"
          className="flex w-64 shrink-0 flex-col gap-2 border-r bg-card/10 p-6"
        >
          {NAV_GROUPS.map((group, index) => (
            <Fragment key={index}>
              {index > 0 ? <div role="separator" className="h-px shrink-0 bg-border/20" /> : null}
              {group.map(({ label, Icon, target }) => (
                <SettingsNavButton
                  key={target}
                  icon={<Icon className="h-4 w-4" />}
                  label={label}
                  active={activeSection === target}
                  onClick={() => goTo(target)}
                />
              ))}
            </Fragment>
          ))}
        </div>

        <div ref={pane} data-testid="settings-pane" className="min-w-0 flex-1 overflow-y-auto p-12">
          <div className="flex max-w-3xl flex-col gap-12">
            <SettingsSection id="appearance" title="Interface Mode" description="Select your preferred color scheme.">
              <ModeCards themeMode={props.themeMode} onThemeModeChange={props.onThemeModeChange} />
            </SettingsSection>
            {SECTION_RULE}
            <SettingsSection title="Theme & Accents" description="Choose your core interface theme and accent color.">
              <ThemeGrid themes={props.themes} activeTheme={props.activeTheme} onApplyTheme={props.onApplyTheme} />
            </SettingsSection>
            {SECTION_RULE}
            <SettingsSection
              id="editor"
              title="HTTP Method Display"
              description="Select how HTTP methods are rendered across the UI."
            >
              <CasingControl methodCasing={props.methodCasing} onMethodCasingChange={props.onMethodCasingChange} />
            </SettingsSection>
            {SECTION_RULE}
            <SettingsSection
              id="requests"
              title="Default Headers"
              description="These headers will be automatically added to every new request you create."
            >
              <DefaultHeadersEditor
                defaultHeaders={props.defaultHeaders}
                onDefaultHeadersChange={props.onDefaultHeadersChange}
              />
            </SettingsSection>
            {SECTION_RULE}
            <SettingsSection id="about" title="About Quorvell" description="App version and update information.">
              <AboutCard toast={props.toast} updateToast={props.updateToast} />
            </SettingsSection>
            {SECTION_RULE}
            <SettingsSection
              id="data"
              title="Data Portability"
              description="Export or Import your entire project workspace as a single JSON file."
            >
              <WorkspaceCards onExportWorkspace={props.onExportWorkspace} onImportWorkspace={props.onImportWorkspace} />
            </SettingsSection>
            <SecuritySection toast={props.toast} onImportKey={props.onImportKey} />
          </div>
        </div>
      </div>
    </div>
  );
}
