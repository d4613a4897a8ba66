import type { User } from "../store/records";

export interface AccountPlaceholderProps {
  user: User | null;
}

// Holds the account page's place in the main area until sign-in and the
// account page are built.
export function AccountPlaceholder({ user }: AccountPlaceholderProps) {
  return (
    <section data-testid="account-page" className="flex flex-1 flex-col items-center justify-center gap-2 p-8 text-center">
      <h2 className="text-2xl font-black tracking-tight">Account</h2>
      {typeof user?.email === "string" ? <p className="selectable text-sm text-muted-foreground">{user.email}</p> : null}
    </section>
  );
}
