// What a notice says and offers. The store's file operations report through
// it as the views do; the view kit's notice area shows it.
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
  // Called once when the notice leaves the stack, closed or timed out.
  onDismiss?: () => void;
}
