import { useCallback } from "react";
import { masterKeySteps, saveMasterKeyCommand } from "../native/masterKey";
import type { PromptDialogState } from "../shell/PromptDialog";
import { useLatest } from "../shell/useLatest";
import type { SerialSteps } from "../store/serialSteps";
import type { ToastOptions } from "../store/toastOptions";
import { importKeyText } from "./syncCrypto";

export const IMPORT_KEY_PROMPT = {
  title: "Import Master Key",
  message: "Paste your Master Key here. This will overwrite your current key. Keep it safe!",
  placeholder: 'e.g. {"key":"..."}',
};

export type ImportOutcome = "imported" | "invalid" | "withdrawn";

export interface KeyImportServices {
  saveKey: (key: string) => Promise<void>;
  keySteps: SerialSteps;
}

const SECRET_STORE: KeyImportServices = { saveKey: saveMasterKeyCommand, keySteps: masterKeySteps };

// One import of a pasted key text. It waits its turn in the key's queue, so
// it lands after a key being made for an upload and before any later
// reading. `wanted` is asked once the turn comes: an import cancelled while
// it waited stores nothing. A save that has begun cannot be taken back, so
// from then on the outcome is the save's.
export async function importMasterKeyText(
  text: string,
  wanted: () => boolean,
  { saveKey, keySteps }: KeyImportServices = SECRET_STORE,
): Promise<ImportOutcome> {
  try {
    await importKeyText(text);
  } catch {
    return "invalid";
  }
  return keySteps(async () => {
    if (!wanted()) return "withdrawn";
    try {
      await saveKey(text);
      return "imported";
    } catch {
      return "invalid";
    }
  });
}

interface ImportInputs {
  setPromptDialog: (state: PromptDialogState) => void;
  isPromptOpen: (prompt: PromptDialogState) => boolean;
  closePrompt: (prompt: PromptDialogState) => void;
  toast: (options: ToastOptions) => string;
  services?: KeyImportServices;
}

// "Import Key": a pasted key replaces the stored one only when it is a key
// the sync can use, so a typo never locks the user out of uploads. Only the
// prompt that was confirmed is closed, never one opened since.
export function useMasterKeyImport({ setPromptDialog, isPromptOpen, closePrompt, toast, services }: ImportInputs) {
  const latest = useLatest({ isPromptOpen, closePrompt, toast, services });

  const importMasterKey = useCallback(() => {
    let confirmed = false;
    const prompt: PromptDialogState = {
      isOpen: true,
      ...IMPORT_KEY_PROMPT,
      onConfirm: (text) => {
        // A second press while the first is being saved stores nothing more.
        if (confirmed) return;
        confirmed = true;
        const wanted = () => latest.current.isPromptOpen(prompt);
        void importMasterKeyText(text, wanted, latest.current.services).then((outcome) => {
          const { toast, closePrompt } = latest.current;
          if (outcome === "imported") {
            toast({
              type: "success",
              title: "Key Imported",
              description: "Your Master Key has been updated successfully.",
            });
          } else if (outcome === "invalid") {
            toast({
              type: "error",
              title: "Invalid Format",
              description: "The provided key is not in a valid format.",
            });
          }
          closePrompt(prompt);
        });
      },
    };
    setPromptDialog(prompt);
  }, [setPromptDialog, latest]);

  return { importMasterKey };
}
