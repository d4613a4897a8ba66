import { createContext } from "react";
import type { ToastOptions } from "../store/toastOptions";

export interface Notice extends ToastOptions {
  id: string;
}

export interface ToastOperations {
  toast: (options: ToastOptions) => string;
  update: (id: string, patch: Partial<ToastOptions>) => void;
  dismiss: (id: string) => void;
}

export const DEFAULT_TOAST_DURATION = 5000;

export const ToastContext = createContext<ToastOperations | null>(null);
