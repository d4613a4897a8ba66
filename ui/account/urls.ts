import { siteBaseUrl } from "../store/siteBase";

export { siteBaseUrl };

// The web site's pages and the notices feed, all under the one base address.
export const signInUrl = `${siteBaseUrl}/auth/bridge`;
export const broadcastsUrl = `${siteBaseUrl}/api/broadcasts`;
