import { ArrowUpRight, LogOut, Mail, ShieldCheck, User as UserIcon } from "lucide-react";
import { Button } from "../shell/Button";
import type { User } from "../store/records";

export interface AccountPageProps {
  user: User | null;
  onLogin: () => void;
  onLogout: () => void;
}

// The part of the address before its first "@", or the whole address.
export function accountTitle(email: string): string {
  const at = email.indexOf("@");
  return at < 0 ? email : email.slice(0, at);
}

// Who is signed in, with sign-out; or, signed out, the invitation to sign in.
export function AccountPage({ user, onLogin, onLogout }: AccountPageProps) {
  // A restored record may carry no usable address: it is shown as a
  // signed-in user without a name, so sign-out stays reachable.
  if (user) return <SignedIn email={typeof user.email === "string" ? user.email : ""} onLogout={onLogout} />;
  return (
    <section data-testid="account-page" className="flex flex-1 items-center justify-center overflow-y-auto">
      <div className="mx-auto flex w-full max-w-[42rem] flex-col items-center p-8 text-center">
        <div className="mb-6 flex h-20 w-20 items-center justify-center rounded-[24px] bg-secondary/50">
          <UserIcon className="h-9 w-9 text-muted-foreground/40" aria-hidden="true" />
        </div>
        <h2 className="font-heading text-3xl font-black tracking-tight">Personal Workspace</h2>
        <p className="mb-8 mt-3 text-sm text-muted-foreground">
          Sign in to keep your collections in sync across your devices.
        </p>
        <Button size="lg" className="uppercase tracking-widest" onClick={() => onLogin()}>
          Sign In to Quorvell <ArrowUpRight className="ml-2 h-4 w-4" aria-hidden="true" />
        </Button>
      </div>
    </section>
  );
}

function SignedIn({ email, onLogout }: { email: string; onLogout: () => void }) {
  const initial = email.charAt(0).toUpperCase();
  return (
    <section data-testid="account-page" className="flex-1 overflow-y-auto">
      <div className="mx-auto flex w-full max-w-[56rem] flex-col gap-12 p-12">
        <header className="flex items-center gap-6">
          <div className="flex h-24 w-24 shrink-0 items-center justify-center rounded-[32px] bg-primary text-4xl font-black text-primary-foreground">
            {initial}
          </div>
          <div className="min-w-0">
            <p className="text-xs font-bold uppercase tracking-widest text-primary">Account Profile</p>
            <h2 className="max-w-[28rem] truncate font-heading text-4xl font-black tracking-tight">
              {accountTitle(email)}
            </h2>
            <p className="mt-1 flex items-center gap-2 text-sm text-muted-foreground">
              <Mail className="h-4 w-4" aria-hidden="true" />
              <span className="selectable">{email}</span>
            </p>
          </div>
        </header>
        <div className="grid grid-cols-1 md:grid-cols-2">
          <div className="glass rounded-[32px] p-8">
            <h3 className="mb-4 text-xs font-bold uppercase tracking-widest text-muted-foreground">Security</h3>
            <div className="mb-6 flex items-center justify-between">
              <span className="flex items-center gap-2 text-sm">
                <ShieldCheck className="h-5 w-5 text-emerald-500" aria-hidden="true" />
                Device Authorized
              </span>
              <span className="text-sm font-bold text-emerald-500">Active</span>
            </div>
            <Button
              variant="ghost"
              className="w-full justify-between text-xs uppercase tracking-widest text-red-500"
              onClick={() => onLogout()}
            >
              Sign Out <LogOut className="h-4 w-4" aria-hidden="true" />
            </Button>
          </div>
        </div>
        <div className="flex items-center justify-between gap-4 rounded-[32px] border border-border/30 p-8">
          <p className="text-sm text-muted-foreground">
            Your local workspace data is automatically encrypted before syncing.
          </p>
          <span className="flex items-center gap-2 rounded-full bg-emerald-500/10 px-4 py-1 text-xs font-bold text-emerald-500">
            <span className="h-2 w-2 pulse-steps rounded-full bg-emerald-500" aria-hidden="true" />
            Encrypted
          </span>
        </div>
      </div>
    </section>
  );
}
