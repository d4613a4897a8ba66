import { isBlankVariable, variableText } from "../../store/variableValues";

/** Variable values as a send holds them: a map, or a stored environment. */
export type VariableSource = ReadonlyMap<string, unknown> | Readonly<Record<string, unknown>>;

// The shortest run of non-line-break characters between "{{" and "}}".
const PLACEHOLDER = /\{\{(.+?)\}\}/g;

/**
 * Looks a name up as a plain key: names such as "constructor" or
 * "__proto__" must not find members every object inherits.
 */
export function lookupVariable(variables: VariableSource, name: string): unknown {
  if (variables instanceof Map) return variables.get(name);
  const record = variables as Readonly<Record<string, unknown>>;
  return Object.hasOwn(record, name) ? record[name] : undefined;
}

/**
 * Replaces each placeholder whose trimmed name holds a value with the value's
 * text (a list or object as its JSON text). Empty values (and 0, false, null)
 * leave the placeholder as typed; inserted values are not scanned again.
 */
export function substituteVariables(text: string, variables: VariableSource): string {
  return text.replace(PLACEHOLDER, (placeholder: string, inner: string) => {
    const value = lookupVariable(variables, inner.trim());
    return isBlankVariable(value) ? placeholder : variableText(value);
  });
}
