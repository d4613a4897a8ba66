import { useCallback } from "react";
import { saveMasterKeyCommand } from "../native/masterKey";
import type { PromptDialogState } from "../shell/PromptDialog";
import { useLatest } from "../shell/useLatest";
import type { ToastOptions } from "../store/toastOptions";
import { importKeyText } from "./syncCrypto";

export const IMPORT_KEY_PROMPT = {
  title: "Import Master Key",
  message: "Paste your Master Key here. This will overwrite your current key. Keep it safe!",
  placeholder: 'e.g. {"key":"..."}',
};

interface ImportInputs {
  setPromptDialog: (state: PromptDialogState) => void;
  closePromptDialog: () => void;
  toast: (options: ToastOptions) => string;
  saveKey?: (key: string) => Promise<void>;
}

// "Import Key": a pasted key replaces the stored one only when it is a key
// the sync can use, so a typo never locks the user out of uploads.
export function useMasterKeyImport({ setPromptDialog, closePromptDialog, toast, saveKey }: ImportInputs) {
  const latest = useLatest({ closePromptDialog, toast, saveKey });

  const importMasterKey = useCallback(() => {
    let saving = false;
    setPromptDialog({
      isOpen: true,
      ...IMPORT_KEY_PROMPT,
      onConfirm: (text) => {
        // A second press while the first is being saved stores nothing more.
        if (saving) return;
        saving = true;
        const { closePromptDialog, toast, saveKey = saveMasterKeyCommand } = latest.current;
        void importKeyText(text)
          .then(() => saveKey(text))
          .then(
            () =>
              toast({
                type: "success",
                title: "Key Imported",
                description: "Your Master Key has been updated successfully.",
              }),
            () =>
              toast({
                type: "error",
                title: "Invalid Format",
                description: "The provided key is not in a valid format.",
              }),
          )
          .finally(() => closePromptDialog());
      },
    });
  }, [setPromptDialog, latest]);

  return { importMasterKey };
}
