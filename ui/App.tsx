import { useEffect } from "react";
import { AppLayout } from "./app/AppLayout";
import { installGlobalHandlers } from "./app/globalHandlers";
import { useAppModel } from "./app/useAppModel";
import { stepPulses } from "./shell/pulseSteps";
import { watchMotion } from "./shell/stillMotion";

// The root view: all state and operations come from useAppModel, and the
// layout hands them to the views as properties.
export default function App() {
  // Before the model's own effects, once for the life of the page.
  useEffect(() => installGlobalHandlers(), []);
  useEffect(() => watchMotion(), []);
  useEffect(() => stepPulses(), []);
  const model = useAppModel();
  return <AppLayout model={model} />;
}
