import { useCallback, useState } from "react";
import type { ConfirmDialogState } from "../shell/ConfirmDialog";
import type { PromptDialogState } from "../shell/PromptDialog";
import { useLatest } from "../shell/useLatest";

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

  // For a prompt whose confirmation answers later: by then the user may have
  // cancelled it and opened another, which must stay as it is. Each opening
  // is its own record, so the record tells which prompt is meant.
  const shownPrompt = useLatest(promptDialog);
  const isPromptOpen = useCallback(
    (prompt: PromptDialogState) => prompt.isOpen && shownPrompt.current === prompt,
    [shownPrompt],
  );
  const closePrompt = useCallback(
    (prompt: PromptDialogState) => setPromptDialog((state) => (state === prompt ? closed(state) : state)),
    [],
  );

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
    isPromptOpen,
    closePrompt,
    saveDialog,
    setSaveDialog,
    closeSaveDialog,
    setSaveRequestName,
    confirmThen,
    promptThen,
  };
}

export type Dialogs = ReturnType<typeof useDialogs>;
