import { act } from "@testing-library/react";

// Stores at once what the page stores after a pause in its changes, as the
// shell has it do before the window closes.
export function flushStoredState(): void {
  act(() => window.__quorvellFlush?.());
}
