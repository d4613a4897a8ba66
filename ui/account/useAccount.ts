import { useCallback, useEffect, useRef } from "react";
import type { ConfirmDialogState } from "../shell/ConfirmDialog";
import { useLatest } from "../shell/useLatest";
import { listenSignInLinks, verifyUserCommand } from "../native/account";
import { openWithSystem } from "../native/opener";
import { normalizeUser } from "../store/normalize";
import type { User } from "../store/records";
import { readStorage, removeStorage, STORAGE_KEYS, writeStorage } from "../store/storage";
import type { ToastOptions } from "../store/toastOptions";
import { signInAddressProblem, signInLinkEmail } from "./signInLink";
import { markSignInStarted, takeRecentSignIn } from "./signInStart";
import { signInUrl } from "./urls";

interface AccountInputs {
  setUser: (user: User | null) => void;
  confirmDialog: ConfirmDialogState;
  setConfirmDialog: (state: ConfirmDialogState) => void;
  closeConfirmDialog: () => void;
  toast: (options: ToastOptions) => unknown;
  now?: () => number;
}

// A sign-in question on the screen, and the address it asks about.
interface Asking {
  email: string;
  question: ConfirmDialogState;
}

export function signInQuestion(email: string): string {
  return `Sign in as ${email}?`;
}

// Sign-in through the web site and the program's links, sign-out, and the
// check of a restored user at start.
export function useAccount({
  setUser,
  confirmDialog,
  setConfirmDialog,
  closeConfirmDialog,
  toast,
  now = Date.now,
}: AccountInputs) {
  const latest = useLatest({ setUser, confirmDialog, setConfirmDialog, closeConfirmDialog, toast, now });
  // Links that must ask wait their turn: the dialog holds one question, and
  // a new one must not take the place of one that was not answered.
  const waiting = useRef<string[]>([]);
  const asking = useRef<Asking | null>(null);

  // Each answer with an address signs that address in, so when checks
  // overlap the answer that arrives last wins.
  const verifyUser = useCallback(
    async (email: unknown) => {
      try {
        if (typeof email !== "string") throw new TypeError("the address to verify is not a text");
        const answer = await verifyUserCommand(email.trim());
        const answered = typeof answer?.email === "string" ? answer.email : "";
        if (answered === "") return;
        const user: User = { email: answered };
        latest.current.setUser(user);
        const written = writeStorage(STORAGE_KEYS.user, JSON.stringify(user));
        if (!written.ok) console.error("Verify Error", written.error);
      } catch (error) {
        console.error("Verify Error", error);
      }
    },
    [latest],
  );

  // Shows the next waiting question once no dialog is open.
  const askNext = useCallback(() => {
    if (asking.current !== null || latest.current.confirmDialog.isOpen) return;
    const email = waiting.current.shift();
    if (email === undefined) return;
    const question: ConfirmDialogState = {
      isOpen: true,
      title: "Sign In",
      message: signInQuestion(email),
      confirmText: "Sign In",
      cancelText: "Cancel",
      variant: "primary",
      onConfirm: () => {
        latest.current.closeConfirmDialog();
        void verifyUser(email);
      },
    };
    asking.current = { email, question };
    latest.current.setConfirmDialog(question);
  }, [latest, verifyUser]);

  // A question is done once the dialog shows something else: closed, it was
  // answered; replaced by another dialog, it is asked again after that one.
  useEffect(() => {
    const shown = asking.current;
    if (shown !== null && confirmDialog !== shown.question) {
      asking.current = null;
      if (confirmDialog.isOpen) waiting.current.unshift(shown.email);
    }
    askNext();
  }, [confirmDialog, askNext]);

  // A link is taken silently only right after a sign-in press here; any
  // other link could come from anyone, so the user is asked first. An
  // address that cannot be shown as it is, is refused: the question must
  // show exactly what will be looked up.
  const handleLink = useCallback(
    (link: unknown) => {
      const email = signInLinkEmail(link);
      if (email === null) return;
      const problem = signInAddressProblem(email);
      if (problem !== null) {
        latest.current.toast({ type: "error", title: "Sign-In Link Refused", description: problem });
        return;
      }
      if (takeRecentSignIn(latest.current.now())) {
        void verifyUser(email);
        return;
      }
      waiting.current.push(email);
      askNext();
    },
    [latest, verifyUser, askNext],
  );

  const login = useCallback(() => {
    markSignInStarted(latest.current.now());
    openWithSystem(signInUrl).catch((reason) => console.error("Could not open the sign-in page:", reason));
  }, [latest]);

  const logout = useCallback(() => {
    latest.current.setUser(null);
    const removed = removeStorage(STORAGE_KEYS.user);
    if (!removed.ok) console.error("Could not forget the signed-in user:", removed.error);
  }, [latest]);

  // Once, after the start-up load: the restored user is checked again, and
  // the page listens for sign-in links.
  useEffect(() => {
    const stored = readStorage(STORAGE_KEYS.user);
    if (stored !== null) {
      let restored: User | null;
      try {
        restored = normalizeUser(JSON.parse(stored));
      } catch {
        restored = null;
      }
      if (restored) void verifyUser(restored.email);
    }
    let stop: (() => Promise<void>) | null = null;
    let gone = false;
    listenSignInLinks(handleLink)
      .then((unlisten) => {
        if (gone) void unlisten().catch(() => {});
        else stop = unlisten;
      })
      .catch((reason) => console.error("Could not listen for sign-in links:", reason));
    return () => {
      gone = true;
      if (stop) void stop().catch(() => {});
    };
  }, [verifyUser, handleLink]);

  return { verifyUser, login, logout };
}
