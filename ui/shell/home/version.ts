// The program's version as the page shows it; the package version of the
// native configuration carries the same number.
export const PAGE_VERSION = "0.1.0";
