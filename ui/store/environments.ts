import { NO_ENVIRONMENT, type Environment, type Environments } from "./records";
import { activeEnvOf, environmentsOf, own, updateActiveProject, type Workspace } from "./workspace";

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
    if (own(environments, name) !== undefined) {
      return project.activeEnv === name ? project : { ...project, activeEnv: name };
    }
    return { ...project, environments: { ...environments, [name]: {} }, activeEnv: name };
  });
}

function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  return Object.fromEntries(Object.entries(map).filter(([name]) => name !== key));
}

export function deleteEnvironment(workspace: Workspace, name: string): Workspace {
  if (name === NO_ENVIRONMENT) return workspace;
  return updateActiveProject(workspace, (project) => {
    const environments = environmentsOf(project);
    if (own(environments, name) === undefined) return project;
    const next = { ...project, environments: without(environments, name) };
    if (activeEnvOf(project) === name) next.activeEnv = NO_ENVIRONMENT;
    return next;
  });
}

// The operations below work on one environments map, so they serve both the
// active project (through setEnvironments) and a send's own project.

export function setEnvironment(environments: Environments, name: string, variables: Environment): Environments {
  return own(environments, name) === variables ? environments : { ...environments, [name]: variables };
}

// Sets a variable in its place, or after the others when it is new; a
// missing environment is made.
export function updateVariable(environments: Environments, env: string, variable: string, value: string): Environments {
  const variables = own(environments, env) ?? {};
  if (own(variables, variable) === value) return environments;
  return { ...environments, [env]: { ...variables, [variable]: value } };
}

export function deleteVariable(environments: Environments, env: string, variable: string): Environments {
  const variables = own(environments, env);
  if (!variables || own(variables, variable) === undefined) return environments;
  return { ...environments, [env]: without(variables, variable) };
}

// "VAR_" and one more than the number of variables; when that name is taken
// (after a delete or a rename) the number counts on until a name is free.
export function freeVariableName(variables: Environment): string {
  let number = Object.keys(variables).length + 1;
  while (own(variables, `VAR_${number}`) !== undefined) number += 1;
  return `VAR_${number}`;
}

export function addVariable(environments: Environments, env: string): Environments {
  const variables = own(environments, env) ?? {};
  return { ...environments, [env]: { ...variables, [freeVariableName(variables)]: "value" } };
}

// Renames in place, keeping the order. A name that another variable already
// has is refused (the input comes back unchanged), so two variables are never
// merged into one.
export function renameVariable(environments: Environments, env: string, from: string, to: string): Environments {
  const variables = own(environments, env);
  if (!variables || from === to || own(variables, from) === undefined || own(variables, to) !== undefined) {
    return environments;
  }
  const renamed = Object.fromEntries(Object.entries(variables).map(([name, value]) => [name === from ? to : name, value]));
  return { ...environments, [env]: renamed };
}
