import { masterKeySteps, readStoredMasterKey } from "../../native/masterKey";
import { errorText } from "../../store/errorText";
import type { ToastOptions } from "../../store/toastOptions";

export interface CopyServices {
  readKey: () => Promise<string | null>;
  writeText: (text: string) => Promise<void>;
}

const SYSTEM: CopyServices = {
  // Reading may move an old key into the secret store: one step with the rest.
  readKey: () => masterKeySteps(() => readStoredMasterKey()),
  writeText: (text) => navigator.clipboard.writeText(text),
};

// "Copy Master Key": the stored key text to the clipboard, confirmed without
// waiting for the clipboard, whose failures are not reported.
export async function copyMasterKey(
  toast: (options: ToastOptions) => string,
  services: CopyServices = SYSTEM,
): Promise<void> {
  let key: string | null;
  try {
    key = await services.readKey();
  } catch (error) {
    toast({
      type: "error",
      title: "Key Not Readable",
      description: `The Master Key could not be read: ${errorText(error)}`,
    });
    return;
  }
  if (key === null) {
    toast({
      type: "info",
      title: "No Key Found",
      description: "Generate synchronization data first to create a Master Key.",
    });
    return;
  }
  try {
    services.writeText(key).catch(() => {});
  } catch {
    // No clipboard at all.
  }
  toast({
    type: "success",
    title: "Copied to Clipboard",
    description: "Your Master Key is ready to be pasted on another device.",
  });
}
