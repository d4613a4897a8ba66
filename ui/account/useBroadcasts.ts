import { useEffect } from "react";
import { useLatest } from "../shell/useLatest";
import { autoUpdateCheck, type UpdateNotices } from "../shell/update/updateFlow";
import type { ToastOptions } from "../store/toastOptions";
import { BROADCAST_INTERVAL_MS, checkBroadcasts, oneAtATime } from "./broadcasts";

// The automatic update check at start, beside the first notices fetch. It
// reports its own failures, so nothing here waits for it.
export function startAutomaticUpdateCheck(notices: UpdateNotices): void {
  void autoUpdateCheck(notices);
}

interface BroadcastInputs {
  toast: (options: ToastOptions) => string;
  // The automatic update check, started beside the first notices fetch;
  // neither waits for the other.
  startUpdateCheck: () => void;
}

// The start-up effect: the notices feed at once and every two minutes, and
// the automatic update check once. A check ends by its time limit, well
// within the interval; one that falls due while the last still runs is
// skipped, so checks never pile up.
export function useBroadcasts({ toast, startUpdateCheck }: BroadcastInputs) {
  const latest = useLatest({ toast, startUpdateCheck });

  useEffect(() => {
    const check = oneAtATime(() =>
      checkBroadcasts({
        fetch: (...args) => window.fetch(...args),
        toast: (options) => latest.current.toast(options),
      }),
    );
    check();
    latest.current.startUpdateCheck();
    const timer = setInterval(check, BROADCAST_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [latest]);
}
