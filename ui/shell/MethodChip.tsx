import type { MethodCasing } from "../store/records";
import { mergeClasses } from "./classNames";

export type GetMethodClass = (method: string) => string;

export function casedMethod(method: string, methodCasing: MethodCasing): string {
  return methodCasing === "upper" ? method.toUpperCase() : method.toLowerCase();
}

// The coloured method label of history entries and saved requests. Its text
// follows the casing preference, so the chip itself sets no letter case.
// Records read from a file may lack a method; their chip stays empty rather
// than taking the whole list down.
export function MethodChip({
  method,
  methodCasing,
  getMethodClass,
}: {
  method: string | undefined;
  methodCasing: MethodCasing;
  getMethodClass: GetMethodClass;
}) {
  const name = typeof method === "string" ? method : "";
  return (
    <span
      className={mergeClasses("shrink-0 rounded-md px-1.5 py-0.5 font-mono text-[9px] font-bold", getMethodClass(name))}
    >
      {casedMethod(name, methodCasing)}
    </span>
  );
}
