import { invoke, listen, type Unlisten } from "./bridge";

// What the native look-up answers: the account's address, or the empty text
// when the service named none.
export interface UserStatus {
  email: string;
}

export async function verifyUserCommand(email: string): Promise<UserStatus> {
  return invoke<UserStatus>("verify_user", { email });
}

// The native relay's event: one link text.
export const SIGN_IN_LINK_EVENT = "deeplink-auth";
// The deep-link service's own event: a list of link texts.
export const DEEP_LINK_EVENT = "deep-link://new-url";

// Hands every sign-in link of either event to `handler`, one text at a time,
// in order. Answers the function that ends both subscriptions.
export async function listenSignInLinks(handler: (link: unknown) => void): Promise<Unlisten> {
  const stops: Unlisten[] = [];
  const stopAll: Unlisten = async () => {
    await Promise.allSettled(stops.map((stop) => stop()));
  };
  try {
    stops.push(
      await listen(DEEP_LINK_EVENT, (payload) => {
        if (Array.isArray(payload)) payload.forEach((link) => handler(link));
      }),
    );
    stops.push(await listen(SIGN_IN_LINK_EVENT, handler));
  } catch (reason) {
    await stopAll();
    throw reason;
  }
  return stopAll;
}
