import type { MethodCasing } from "../../store/records";
import { mergeClasses } from "../../shell/classNames";

export type GetMethodClass = (method: string) => string;

export function casedMethod(method: string, methodCasing: MethodCasing): string {
  return methodCasing === "upper" ? method.toUpperCase() : method.toLowerCase();
}

// The coloured method label of history entries and saved requests. Its text
// follows the casing preference, so the chip itself sets no letter case.
export function MethodChip({
  method,
  methodCasing,
  getMethodClass,
}: {
  method: string;
  methodCasing: MethodCasing;
  getMethodClass: GetMethodClass;
}) {
  return (
    <span className={mergeClasses("shrink-0 rounded-md px-1.5 py-0.5 font-mono text-[9px] font-bold", getMethodClass(method))}>
      {casedMethod(method, methodCasing)}
    </span>
  );
}
