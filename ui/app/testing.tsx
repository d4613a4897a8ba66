// Tests only: the root view's model with its dialogs drawn, and what it
// stores, without the views around it.
import { render } from "@testing-library/react";
import { ToastProvider } from "../shell/ToastProvider";
import { STORAGE_KEYS } from "../store/storage";
import { flushStoredState } from "../test/flushStorage";
import { AppPrompt, ConfirmAndSaveDialogs } from "./AppDialogs";
import { useAppModel, type AppModel } from "./useAppModel";

/** The model as the last render of `startAppModel` made it. */
export let model!: AppModel;

function Probe() {
  model = useAppModel();
  return (
    <>
      <ConfirmAndSaveDialogs model={model} />
      <AppPrompt model={model} />
    </>
  );
}

/** Seeds local storage with `stored`, key by key, and starts the model on it. */
export function startAppModel(stored: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  return render(
    <ToastProvider>
      <Probe />
    </ToastProvider>,
  );
}

/** The stored project list, once what waits to be stored is stored. */
export function storedProjects() {
  flushStoredState();
  return JSON.parse(localStorage.getItem(STORAGE_KEYS.projects) ?? "null");
}
