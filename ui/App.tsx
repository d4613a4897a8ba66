import { AppPrompt, ConfirmAndSaveDialogs } from "./app/AppDialogs";
import { useAppModel } from "./app/useAppModel";
import { DragStrip } from "./shell/DragStrip";

// The root view: holds all state through useAppModel and lays out the page.
// The home screen and the workspace views take their properties from the
// model; until they exist the main area is a placeholder.
export default function App() {
  const model = useAppModel();
  return (
    <div className="flex h-screen w-full flex-col overflow-hidden bg-background font-body text-foreground selection:bg-primary/30 selection:text-foreground">
      <DragStrip />
      <div className="flex flex-1 items-center justify-center overflow-hidden">
        <h1 className="font-heading text-2xl font-black tracking-tight">Quorvell</h1>
      </div>
      <ConfirmAndSaveDialogs model={model} />
      <AppPrompt model={model} />
    </div>
  );
}
