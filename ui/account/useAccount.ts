import { useCallback, useEffect, useRef } from "react";
import type { ConfirmDialogState } from "../shell/ConfirmDialog";
import { listenSignInLinks, verifyUserCommand } from "../native/account";
import { openWithSystem } from "../native/opener";
import { normalizeUser } from "../store/normalize";
import type { User } from "../store/records";
import { readStorage, removeStorage, STORAGE_KEYS, writeStorage } from "../store/storage";
import { signInLinkEmail } from "./signInLink";
import { markSignInStarted, takeRecentSignIn } from "./signInStart";
import { signInUrl } from "./urls";

interface AccountInputs {
  setUser: (user: User | null) => void;
  setConfirmDialog: (state: ConfirmDialogState) => void;
  closeConfirmDialog: () => void;
  now?: () => number;
}

export function signInQuestion(email: string): string {
  return `Sign in as ${email}?`;
}

// Sign-in through the web site and the program's links, sign-out, and the
// check of a restored user at start.
export function useAccount({ setUser, setConfirmDialog, closeConfirmDialog, now = Date.now }: AccountInputs) {
  const latest = useRef({ setUser, setConfirmDialog, closeConfirmDialog, now });
  latest.current = { setUser, setConfirmDialog, closeConfirmDialog, now };

  // Each answer with an address signs that address in, so when checks
  // overlap the answer that arrives last wins.
  const verifyUser = useCallback(async (email: unknown) => {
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
  }, []);

  // A link is taken silently only right after a sign-in press here; any
  // other link could come from anyone, so the user is asked first.
  const handleLink = useCallback(
    (link: unknown) => {
      const email = signInLinkEmail(link);
      if (email === null) return;
      if (takeRecentSignIn(latest.current.now())) {
        void verifyUser(email);
        return;
      }
      latest.current.setConfirmDialog({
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
      });
    },
    [verifyUser],
  );

  const login = useCallback(() => {
    markSignInStarted(latest.current.now());
    openWithSystem(signInUrl).catch((reason) => console.error("Could not open the sign-in page:", reason));
  }, []);

  const logout = useCallback(() => {
    latest.current.setUser(null);
    const removed = removeStorage(STORAGE_KEYS.user);
    if (!removed.ok) console.error("Could not forget the signed-in user:", removed.error);
  }, []);

  // Once, after the start-up load: the restored user is checked again, and
  // the page listens for sign-in links.
  useEffect(() => {
    const stored = readStorage(STORAGE_KEYS.user);
    if (stored !== null) {
      let restored: User | null = null;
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
