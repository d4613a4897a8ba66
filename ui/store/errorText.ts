// The text of a failure, for a notice or a stored result. Native services
// reject with plain text; anything thrown on the way gives its message, or its
// name when the message is empty, so there is always something to show.
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message || reason.name;
  return String(reason);
}
