// The web service's one base address. The build sets it from the same
// setting as the native side's (QUORVELL_SERVER_BASE_URL).
export const siteBaseUrl: string = import.meta.env.VITE_SITE_BASE_URL || "https://quorvell.app";
