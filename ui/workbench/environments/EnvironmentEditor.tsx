import { CircleHelp, Globe, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { renameInPlace } from "../../store/environments";
import { NO_ENVIRONMENT, type Environment, type Environments } from "../../store/records";
import { ExactNumber, variableText } from "../../store/variableValues";
import { Button } from "../../shell/Button";
import { joinClassNames } from "../../shell/classNames";
import { RowAction } from "../../shell/RowAction";
import { CloseIcon } from "./CloseIcon";

export interface EnvironmentEditorProps {
  environments: Environments;
  activeEnv: string;
  onSelectEnv: (name: string) => void;
  onCreateEnv: () => void;
  onDeleteEnv: (name: string) => void;
  onUpdateVariable: (env: string, variable: string, value: string) => void;
  onDeleteVariable: (env: string, variable: string) => void;
  onAddVariable: (env: string) => void;
  onSetEnvironment: (env: string, variables: Environment) => void;
}

// A rename that was refused because the name is taken, shown under its row.
interface HeldBack {
  env: string;
  index: number;
  name: string;
}

const NO_VARIABLES: Environment = new Map();

// A value a script stored that is not text is shown as its JSON text and kept
// as it is until the user types in its field; the note says what it holds.
function valueKindNote(value: unknown): string | undefined {
  if (typeof value === "string") return undefined;
  let kind = "a value that is not text";
  if (value === null) kind = "null";
  else if (typeof value === "boolean") kind = String(value);
  else if (typeof value === "number" || value instanceof ExactNumber) kind = "a number";
  else if (Array.isArray(value)) kind = "a list";
  else if (typeof value === "object") kind = "an object";
  return `Holds ${kind}, kept as it is until edited`;
}

export function EnvironmentEditor({
  environments,
  activeEnv,
  onSelectEnv,
  onCreateEnv,
  onDeleteEnv,
  onUpdateVariable,
  onDeleteVariable,
  onAddVariable,
  onSetEnvironment,
}: EnvironmentEditorProps) {
  const [heldBack, setHeldBack] = useState<HeldBack | null>(null);

  const names = [...environments.keys()];
  if (names.length === 0) {
    return (
      <div className="flex flex-col items-center gap-3 py-10 text-center text-muted-foreground">
        <CircleHelp className="h-8 w-8 opacity-50" />
        <h3 className="text-sm font-bold">No Environments</h3>
        <Button size="sm" variant="outline" className="gap-1" onClick={onCreateEnv}>
          <Plus className="h-3 w-3" /> Create First Env
        </Button>
      </div>
    );
  }

  // Rows are known by position; a rename keeps its variable in its place.
  const variables = environments.get(activeEnv) ?? NO_VARIABLES;
  const order = [...variables.keys()];

  const rename = (index: number, to: string) => {
    const from = order[index];
    if (from !== to && variables.has(to)) {
      setHeldBack({ env: activeEnv, index, name: to });
      return;
    }
    setHeldBack(null);
    const renamed = renameInPlace(variables, from, to);
    if (renamed !== variables) onSetEnvironment(activeEnv, renamed);
  };

  return (
    <div className="flex flex-col gap-2">
      {names.map((name, envIndex) => {
        const active = name === activeEnv;
        return (
          <div key={envIndex} data-testid="environment">
            <div
              className={joinClassNames(
                "group flex cursor-pointer items-center gap-2 rounded-xl border p-3 transition-colors",
                active ? "border-primary bg-primary/5" : "border-border/50 hover:bg-secondary/40",
              )}
              onClick={() => onSelectEnv(name)}
            >
              <Globe
                className={joinClassNames("h-4 w-4 shrink-0", active ? "text-primary" : "text-muted-foreground")}
              />
              <span className="min-w-0 flex-1 truncate text-xs font-bold">{name}</span>
              {name !== NO_ENVIRONMENT ? (
                <RowAction
                  label="Delete environment"
                  className="hover:text-destructive"
                  onPress={() => onDeleteEnv(name)}
                >
                  <Trash2 className="h-3.5 w-3.5" />
                </RowAction>
              ) : null}
            </div>
            {active ? (
              <div className="mt-2 flex flex-col gap-2 pl-4">
                {order.map((variable, index) => (
                  <div key={index} data-testid="variable">
                    <div className="group flex items-center gap-1">
                      <div className="grid flex-1 grid-cols-2 gap-1 rounded-lg border border-border/50 bg-secondary/20 p-1">
                        <input
                          type="text"
                          aria-label="Variable name"
                          placeholder="Key"
                          value={variable}
                          className="min-w-0 bg-transparent px-2 py-1 font-mono text-[11px] outline-none"
                          onChange={(event) => rename(index, event.target.value)}
                        />
                        <input
                          type="text"
                          aria-label="Variable value"
                          placeholder="Value"
                          value={variableText(variables.get(variable))}
                          title={valueKindNote(variables.get(variable))}
                          className="min-w-0 bg-transparent px-2 py-1 font-mono text-[11px] text-primary outline-none"
                          onChange={(event) => {
                            setHeldBack(null);
                            onUpdateVariable(activeEnv, variable, event.target.value);
                          }}
                        />
                      </div>
                      <RowAction
                        label="Remove variable"
                        className="hover:text-destructive"
                        onPress={() => {
                          setHeldBack(null);
                          onDeleteVariable(activeEnv, variable);
                        }}
                      >
                        <CloseIcon className="h-3.5 w-3.5" />
                      </RowAction>
                    </div>
                    {heldBack && heldBack.env === activeEnv && heldBack.index === index ? (
                      <p role="alert" className="mt-1 px-1 text-[10px] text-destructive">
                        {`Another variable is already named "${heldBack.name}". The name was not changed.`}
                      </p>
                    ) : null}
                  </div>
                ))}
                <button
                  type="button"
                  className="flex w-full items-center justify-center gap-1 rounded-lg border border-dashed border-border py-2 text-xs text-muted-foreground transition-colors hover:border-primary hover:text-primary"
                  onClick={() => onAddVariable(activeEnv)}
                >
                  <Plus className="h-3 w-3" /> Add Variable
                </button>
              </div>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
