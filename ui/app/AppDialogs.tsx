import { ConfirmDialog } from "../shell/ConfirmDialog";
import { PromptDialog } from "../shell/PromptDialog";
import { SaveRequestDialog } from "../shell/SaveRequestDialog";
import type { AppModel } from "./useAppModel";

// The confirmation and save dialogs, then (after the settings screen, which
// the layout puts between them) the prompt, so a prompt lies above all three.
export function ConfirmAndSaveDialogs({ model }: { model: AppModel }) {
  return (
    <>
      <ConfirmDialog {...model.confirmDialog} onClose={model.closeConfirmDialog} />
      <SaveRequestDialog
        isOpen={model.saveDialog.isOpen}
        requestName={model.saveDialog.requestName}
        onNameChange={model.setSaveRequestName}
        onClose={model.closeSaveDialog}
        onSave={model.saveToCollection}
      />
    </>
  );
}

export function AppPrompt({ model }: { model: AppModel }) {
  return <PromptDialog {...model.promptDialog} onClose={model.closePromptDialog} />;
}
