import { NO_ENVIRONMENT, type Environment, type Environments } from "./records";
import { activeEnvOf, environmentsOf, updateActiveProject, type Workspace } from "./workspace";

// A copy with `key` set to `value`: in its place when present, after the
// others when new. Answers the map itself when nothing changes.
export function withEntry<V>(map: ReadonlyMap<string, V>, key: string, value: V): ReadonlyMap<string, V> {
  if (map.get(key) === value && map.has(key)) return map;
  return new Map(map).set(key, value);
}

function withoutEntry<V>(map: ReadonlyMap<string, V>, key: string): ReadonlyMap<string, V> {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
}

export function setActiveEnv(workspace: Workspace, name: string): Workspace {
  return updateActiveProject(workspace, (project) =>
    project.activeEnv === name ? project : { ...project, activeEnv: name },
  );
}

// A name already in use selects that environment and leaves its variables
// alone; a new name adds an empty environment after the others.
export function createEnvironment(workspace: Workspace, name: string): Workspace {
  return updateActiveProject(workspace, (project) => {
    const environments = environmentsOf(project);
    if (environments.has(name)) {
      return project.activeEnv === name ? project : { ...project, activeEnv: name };
    }
    return { ...project, environments: withEntry(environments, name, new Map()), activeEnv: name };
  });
}

export function deleteEnvironment(workspace: Workspace, name: string): Workspace {
  if (name === NO_ENVIRONMENT) return workspace;
  return updateActiveProject(workspace, (project) => {
    const environments = environmentsOf(project);
    if (!environments.has(name)) return project;
    const next = { ...project, environments: withoutEntry(environments, name) };
    if (activeEnvOf(project) === name) next.activeEnv = NO_ENVIRONMENT;
    return next;
  });
}

// The operations below work on one environments map, so they serve both the
// active project (through setEnvironments) and a send's own project.

export function setEnvironment(environments: Environments, name: string, variables: Environment): Environments {
  return withEntry(environments, name, variables);
}

// Sets a variable in its place, or after the others when it is new; a
// missing environment is made.
export function updateVariable(environments: Environments, env: string, variable: string, value: string): Environments {
  const variables = environments.get(env) ?? new Map<string, string>();
  return withEntry(environments, env, withEntry(variables, variable, value));
}

export function deleteVariable(environments: Environments, env: string, variable: string): Environments {
  const variables = environments.get(env);
  return variables ? withEntry(environments, env, withoutEntry(variables, variable)) : environments;
}

// "VAR_" and one more than the number of variables; when that name is taken
// (after a delete or a rename) the number counts on until a name is free.
export function freeVariableName(variables: Environment): string {
  let number = variables.size + 1;
  while (variables.has(`VAR_${number}`)) number += 1;
  return `VAR_${number}`;
}

export function addVariable(environments: Environments, env: string): Environments {
  const variables = environments.get(env) ?? new Map<string, string>();
  return withEntry(environments, env, withEntry(variables, freeVariableName(variables), "value"));
}

// The variables with `from` renamed to `to` in its place, keeping the order.
// A name that another variable already has is refused (the input comes back
// unchanged), so two variables are never merged into one.
export function renameInPlace(variables: Environment, from: string, to: string): Environment {
  if (from === to || !variables.has(from) || variables.has(to)) return variables;
  return new Map([...variables].map(([name, value]) => [name === from ? to : name, value]));
}

export function renameVariable(environments: Environments, env: string, from: string, to: string): Environments {
  const variables = environments.get(env);
  return variables ? withEntry(environments, env, renameInPlace(variables, from, to)) : environments;
}
