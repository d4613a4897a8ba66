import { createContext } from "react";

export type ToastType = "success" | "error" | "info";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ToastOptions {
  type?: ToastType | string;
  title?: string;
  description?: string;
  action?: ToastAction;
  duration?: number;
}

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
