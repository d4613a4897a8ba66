import { useEffect, useState } from "react";
import { loadDefaultHeaders } from "../store/load";
import { persistDefaultHeaders } from "../store/persist";
import { DEFAULT_SIDEBAR_WIDTH, type KeyValue, type MethodCasing } from "../store/records";
import type { StorageReport } from "../store/storageReport";

export function useSettings(report: StorageReport) {
  const [methodCasing, setMethodCasing] = useState<MethodCasing>("upper");
  const [defaultHeaders, setDefaultHeaders] = useState<KeyValue[]>(loadDefaultHeaders);
  const [sidebarWidth, setSidebarWidth] = useState(DEFAULT_SIDEBAR_WIDTH);
  const [isResizing, setIsResizing] = useState(false);

  // Also runs after the first display, which replaces an unreadable stored
  // list with the headers in use.
  useEffect(() => {
    report("default-headers", persistDefaultHeaders(defaultHeaders));
  }, [defaultHeaders, report]);

  return {
    methodCasing,
    setMethodCasing,
    defaultHeaders,
    setDefaultHeaders,
    sidebarWidth,
    setSidebarWidth,
    isResizing,
    setIsResizing,
  };
}

export type Settings = ReturnType<typeof useSettings>;
