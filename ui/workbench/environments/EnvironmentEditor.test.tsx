import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { addVariable, deleteVariable, setEnvironment, updateVariable } from "../../store/environments";
import type { Environment } from "../../store/records";
import { ExactNumber } from "../../store/variableValues";
import { envMap } from "../../test/builders";
import { EnvironmentEditor } from "./EnvironmentEditor";

// The editor against the root view's real operations, holding the map the way
// the root view does.
function renderEditor(plain: Record<string, Record<string, unknown>>, activeEnv: string) {
  const initial = envMap(plain);
  const state = { environments: initial, sets: [] as Environment[] };
  const spies = { onSelectEnv: vi.fn(), onCreateEnv: vi.fn(), onDeleteEnv: vi.fn() };
  function Harness() {
    const [environments, setEnvironments] = useState(initial);
    state.environments = environments;
    return (
      <EnvironmentEditor
        environments={environments}
        activeEnv={activeEnv}
        {...spies}
        onUpdateVariable={(env, name, value) => setEnvironments((e) => updateVariable(e, env, name, value))}
        onDeleteVariable={(env, name) => setEnvironments((e) => deleteVariable(e, env, name))}
        onAddVariable={(env) => setEnvironments((e) => addVariable(e, env))}
        onSetEnvironment={(env, variables) => {
          state.sets.push(variables);
          setEnvironments((e) => setEnvironment(e, env, variables));
        }}
      />
    );
  }
  render(<Harness />);
  return { state, spies, user: userEvent.setup({ delay: null }) };
}

const nameFields = () => screen.getAllByRole("textbox", { name: "Variable name" });
const valueFields = () => screen.getAllByRole("textbox", { name: "Variable value" });
const shownNames = () => nameFields().map((field) => (field as HTMLInputElement).value);

interface RenameCase {
  case: string;
  vars: Record<string, string>;
  row: number;
  typed: string;
}

describe("EnvironmentEditor renaming", () => {
  it.each<RenameCase & { names: string[] }>([
    {
      case: "a plain name keeps its place",
      vars: { a: "1", b: "2", c: "3" },
      row: 1,
      typed: "x",
      names: ["a", "x", "c"],
    },
    { case: "an emptied name stays in place", vars: { a: "1", b: "2" }, row: 0, typed: "", names: ["", "b"] },
    { case: "a number-like name keeps its place", vars: { a: "1", b: "2" }, row: 1, typed: "10", names: ["a", "10"] },
    {
      case: "__proto__ is a plain name",
      vars: { a: "1", b: "2", c: "3" },
      row: 1,
      typed: "__proto__",
      names: ["a", "__proto__", "c"],
    },
  ])("$case", async ({ vars, row, typed, names }) => {
    const { state, user } = renderEditor({ Dev: vars }, "Dev");
    const field = nameFields()[row];
    await user.clear(field);
    if (typed) await user.type(field, typed);

    expect(shownNames()).toEqual(names);
    expect(nameFields()[row]).toHaveFocus();
    // The same variable carries its value under the new name.
    const oldName = Object.keys(vars)[row];
    const dev = state.environments.get("Dev")!;
    expect(dev.get(typed)).toBe(vars[oldName]);
    expect([...dev.keys()]).toEqual(names);
  });

  it("keeps rows in the order typed for names a map would sort", async () => {
    const { state, user } = renderEditor({ Dev: { x: "first", y: "second", z: "third" } }, "Dev");
    for (const [row, name] of [
      [0, "2"],
      [1, "10"],
      [2, "1"],
    ] as const) {
      await user.clear(nameFields()[row]);
      await user.type(nameFields()[row], name);
    }
    expect(shownNames()).toEqual(["2", "10", "1"]);
    expect(valueFields().map((field) => (field as HTMLInputElement).value)).toEqual(["first", "second", "third"]);
    expect([...state.environments.get("Dev")!]).toEqual([
      ["2", "first"],
      ["10", "second"],
      ["1", "third"],
    ]);
  });

  it.each<RenameCase & { kept: string }>([
    { case: "another variable's name", vars: { host: "h", port: "p" }, row: 1, typed: "host", kept: "hos" },
    { case: "a second empty name", vars: { "": "blank", port: "p" }, row: 1, typed: "", kept: "port" },
  ])("holds back a rename to $case and says so", async ({ vars, row, typed, kept }) => {
    const { state, user } = renderEditor({ Dev: vars }, "Dev");
    await user.clear(nameFields()[row]);
    if (typed) await user.type(nameFields()[row], typed);

    expect(shownNames()[row]).toBe(kept);
    expect(screen.getByRole("alert")).toHaveTextContent(`Another variable is already named "${typed}".`);
    // No map handed on ever lost a variable.
    expect(state.sets.every((variables) => variables.size === 2)).toBe(true);
    expect([...state.environments.get("Dev")!.values()].sort()).toEqual(Object.values(vars).sort());

    await user.type(nameFields()[row], "2");
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(shownNames()[row]).toBe(`${kept}2`);
  });
});

describe("EnvironmentEditor values and rows", () => {
  it("edits, adds and removes the active environment's variables in place", async () => {
    const { state, user } = renderEditor({ "No Environment": { a: "1", b: "2" } }, "No Environment");
    await user.type(valueFields()[0], "!");
    expect([...state.environments.get("No Environment")!]).toEqual([
      ["a", "1!"],
      ["b", "2"],
    ]);

    await user.click(screen.getByRole("button", { name: "Add Variable" }));
    expect(shownNames()).toEqual(["a", "b", "VAR_3"]);
    expect(valueFields()[2]).toHaveValue("value");

    const rows = screen.getAllByTestId("variable");
    await user.click(within(rows[0]).getByRole("button", { name: "Remove variable" }));
    expect(shownNames()).toEqual(["b", "VAR_3"]);
  });

  it("shows values a script stored by their text and keeps them as they are until one is edited", async () => {
    const id = new ExactNumber("12345678901234567890");
    const stored = { list: [1, "a"], nothing: null, count: 3, region: "fra1", id, off: false };
    const { state, user } = renderEditor({ Dev: stored }, "Dev");
    expect(valueFields().map((field) => (field as HTMLInputElement).value)).toEqual([
      '[1,"a"]',
      "null",
      "3",
      "fra1",
      "12345678901234567890",
      "false",
    ]);
    expect(valueFields()[2]).toHaveAttribute("title", "Holds a number, kept as it is until edited");
    expect(valueFields()[3]).not.toHaveAttribute("title");

    // Renaming one keeps every value; typing in one stores that one as text.
    await user.type(nameFields()[0], "s");
    await user.type(valueFields()[2], "0");
    expect([...state.environments.get("Dev")!]).toStrictEqual([
      ["lists", [1, "a"]],
      ["nothing", null],
      ["count", "30"],
      ["region", "fra1"],
      ["id", id],
      ["off", false],
    ]);
  });

  it("shows only the active environment's variables and selects by pressing a row", async () => {
    const { spies, user } = renderEditor({ "No Environment": {}, Dev: { host: "d" }, Prod: { host: "p" } }, "Dev");
    expect(valueFields().map((field) => (field as HTMLInputElement).value)).toEqual(["d"]);
    await user.click(screen.getByText("Prod"));
    expect(spies.onSelectEnv).toHaveBeenCalledExactlyOnceWith("Prod");
  });

  it("offers delete on every environment but No Environment, without selecting", async () => {
    const { spies, user } = renderEditor({ "No Environment": {}, Dev: {}, Prod: {} }, "Dev");
    const blocks = screen.getAllByTestId("environment");
    const deletable = blocks.map(
      (block) => within(block).queryByRole("button", { name: "Delete environment" }) !== null,
    );
    expect(deletable).toEqual([false, true, true]);
    await user.click(within(blocks[2]).getByRole("button", { name: "Delete environment" }));
    expect(spies.onDeleteEnv).toHaveBeenCalledExactlyOnceWith("Prod");
    expect(spies.onSelectEnv).not.toHaveBeenCalled();
  });

  it("offers the first environment when the project has none", async () => {
    const { spies, user } = renderEditor({}, "No Environment");
    expect(screen.getByRole("heading", { name: "No Environments" })).toBeInTheDocument();
    const create = screen.getByRole("button", { name: "Create First Env" });
    expect(create.textContent).toBe(" Create First Env");
    await user.click(create);
    expect(spies.onCreateEnv).toHaveBeenCalledTimes(1);
  });
});
