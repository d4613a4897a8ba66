import { useCallback, useState } from "react";
import type { ConfirmDialogState } from "../shell/ConfirmDialog";
import type { PromptDialogState } from "../shell/PromptDialog";

// Each dialog's properties are one record: opening replaces it whole, closing
// clears only "isOpen" and keeps the rest.
export interface SaveDialogState {
  isOpen: boolean;
  requestName: string;
  targetCollectionId?: string;
}

const nothing = () => {};

export const CLOSED_CONFIRM: ConfirmDialogState = { isOpen: false, title: "", message: "", onConfirm: nothing };
export const CLOSED_PROMPT: PromptDialogState = { isOpen: false, title: "", message: "", onConfirm: nothing };
export const CLOSED_SAVE: SaveDialogState = { isOpen: false, requestName: "" };

function closed<T extends { isOpen: boolean }>(state: T): T {
  return state.isOpen ? { ...state, isOpen: false } : state;
}

export function useDialogs() {
  const [confirmDialog, setConfirmDialog] = useState<ConfirmDialogState>(CLOSED_CONFIRM);
  const [promptDialog, setPromptDialog] = useState<PromptDialogState>(CLOSED_PROMPT);
  const [saveDialog, setSaveDialog] = useState<SaveDialogState>(CLOSED_SAVE);

  const closeConfirmDialog = useCallback(() => setConfirmDialog(closed), []);
  const closePromptDialog = useCallback(() => setPromptDialog(closed), []);
  const closeSaveDialog = useCallback(() => setSaveDialog(closed), []);

  // Open a dialog whose confirmation makes one change and then closes it.
  const confirmThen = useCallback(
    (title: string, message: string, change: () => void) =>
      setConfirmDialog({
        isOpen: true,
        title,
        message,
        onConfirm: () => {
          change();
          closeConfirmDialog();
        },
      }),
    [closeConfirmDialog],
  );
  const promptThen = useCallback(
    (
      texts: Pick<PromptDialogState, "title" | "message" | "placeholder" | "defaultValue">,
      change: (text: string) => void,
    ) =>
      setPromptDialog({
        isOpen: true,
        defaultValue: "",
        ...texts,
        onConfirm: (text) => {
          change(text);
          closePromptDialog();
        },
      }),
    [closePromptDialog],
  );

  const setSaveRequestName = useCallback(
    (requestName: string) => setSaveDialog((state) => ({ ...state, requestName })),
    [],
  );

  return {
    confirmDialog,
    setConfirmDialog,
    closeConfirmDialog,
    promptDialog,
    setPromptDialog,
    closePromptDialog,
    saveDialog,
    setSaveDialog,
    closeSaveDialog,
    setSaveRequestName,
    confirmThen,
    promptThen,
  };
}

export type Dialogs = ReturnType<typeof useDialogs>;
