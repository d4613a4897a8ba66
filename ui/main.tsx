import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import App from "./App";
import { ToastProvider } from "./shell/ToastProvider";
import { ViewBoundary } from "./shell/ViewBoundary";
import { putStoredThemeClasses } from "./shell/themes";

putStoredThemeClasses();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ToastProvider>
      {/* The last stand: whatever fails below, the window says so. */}
      <ViewBoundary what="Quorvell" className="flex h-screen w-full flex-col bg-background text-foreground">
        <App />
      </ViewBoundary>
    </ToastProvider>
  </StrictMode>,
);
