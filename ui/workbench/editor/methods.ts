export const HTTP_METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE"] as const;

export type MethodCasing = "upper" | "lower" | (string & {});

interface MethodColour {
  text: string;
  chip: string;
}

const COLOURS: Record<string, MethodColour> = {
  GET: { text: "text-[#34D399]", chip: "bg-[#10B981]/10" },
  POST: { text: "text-[#FB923C]", chip: "bg-[#F97316]/10" },
  PUT: { text: "text-[#60A5FA]", chip: "bg-[#3B82F6]/10" },
  PATCH: { text: "text-[#C084FC]", chip: "bg-[#A855F7]/10" },
  DELETE: { text: "text-[#F87171]", chip: "bg-[#EF4444]/10" },
};

/** The chip style of a method in lists, whatever the method's letter case. */
export function getMethodClass(method: string): string {
  const colour = Object.hasOwn(COLOURS, method.toUpperCase()) ? COLOURS[method.toUpperCase()] : undefined;
  return colour ? `${colour.text} ${colour.chip}` : "text-muted-foreground bg-muted/10";
}

/** The text colour of the method select, which knows only the exact names. */
export function methodTextClass(method: string): string {
  return Object.hasOwn(COLOURS, method) ? COLOURS[method].text : "text-foreground";
}

/**
 * A method name as the casing preference shows it; the stored name keeps its
 * case. A saved request read from a file may have no method at all, which
 * shows as no name rather than taking the request bar down.
 */
export function methodLabel(method: string | undefined, casing: MethodCasing): string {
  const name = typeof method === "string" ? method : "";
  return casing === "upper" ? name.toUpperCase() : name.toLowerCase();
}

export type AccessLevel = "Read" | "Write" | "Danger";

export function accessLevel(method: string): AccessLevel {
  if (method === "GET") return "Read";
  if (method === "DELETE") return "Danger";
  return "Write";
}
