import { useContext } from "react";
import { ToastContext, type ToastOperations } from "./toastContext";

export function useToast(): ToastOperations {
  const operations = useContext(ToastContext);
  if (!operations) throw new Error("useToast must be used within a ToastProvider");
  return operations;
}
