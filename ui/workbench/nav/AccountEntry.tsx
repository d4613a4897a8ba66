import { User as PersonIcon } from "lucide-react";
import { joinClassNames } from "../../shell/classNames";
import type { User } from "../../store/records";

export interface AccountEntryProps {
  user: User | null;
  active: boolean;
  onClick: () => void;
}

// The stored user record is restored as it was found, so its address may be
// missing or not a text at all; such a user still counts as signed in.
function emailOf(user: User | null): string | null {
  const email: unknown = user?.email;
  return typeof email === "string" && email !== "" ? email : null;
}

export function AccountEntry({ user, active, onClick }: AccountEntryProps) {
  const signedIn = user != null;
  const email = emailOf(user);
  // The first code point, so an address that starts outside the basic plane
  // does not show half a character.
  const initial = email === null ? null : [...email][0].toUpperCase();
  const title = !signedIn ? "Sign In" : email === null ? "Account Profile" : `Account Profile (${email})`;

  return (
    <button
      type="button"
      title={title}
      aria-current={active ? "page" : undefined}
      onClick={onClick}
      className={joinClassNames(
        "flex h-10 w-10 shrink-0 items-center justify-center rounded-xl transition-colors",
        active
          ? "bg-primary text-black"
          : signedIn
            ? "bg-foreground/5 text-foreground hover:bg-foreground/10"
            : "bg-primary/10 text-primary hover:bg-primary/20",
      )}
    >
      {initial === null ? (
        <PersonIcon data-testid="person-icon" className="h-5 w-5" />
      ) : (
        <span className="text-xs font-bold italic">{initial}</span>
      )}
    </button>
  );
}
