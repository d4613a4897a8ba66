import {
  emptyEnvironments,
  HISTORY_LIMIT,
  NO_ENVIRONMENT,
  type Environment,
  type Environments,
  type Folder,
  type HistoryEntry,
  type Project,
} from "./records";

// The project list and the selection change together, so they live in one
// state cell and every operation sees both at their latest values.
export interface Workspace {
  projects: Project[];
  activeProjectId: string;
}

export type Update<T> = T | ((current: T) => T);

function apply<T>(update: Update<T>, current: T): T {
  return typeof update === "function" ? (update as (current: T) => T)(current) : update;
}

// The project the page shows: the selected one, or the first when the
// selection names no project.
export function activeProjectOf(projects: Project[], activeProjectId: string): Project | undefined {
  return projects.find((p) => p.id === activeProjectId) ?? projects[0];
}

// Shared empty lists keep the derived values stable while there is no project.
const NO_FOLDERS: Folder[] = [];
const NO_HISTORY: HistoryEntry[] = [];

export function collectionsOf(project: Project | undefined): Folder[] {
  return Array.isArray(project?.collections) ? project.collections : NO_FOLDERS;
}

export function historyOf(project: Project | undefined): HistoryEntry[] {
  return Array.isArray(project?.history) ? project.history : NO_HISTORY;
}

// Shared, so the derived value stays the same while there is no project.
const NO_ENVIRONMENTS = emptyEnvironments();
const NO_VARIABLES: Environment = new Map();

export function environmentsOf(project: Project | undefined): Environments {
  return project?.environments instanceof Map ? project.environments : NO_ENVIRONMENTS;
}

export function activeEnvOf(project: Project | undefined): string {
  return project?.activeEnv || NO_ENVIRONMENT;
}

export function variablesOf(environments: Environments, name: string): Environment {
  return environments.get(name) ?? NO_VARIABLES;
}

// Replaces the project with that id by what `change` makes of it; answers the
// input itself when there is no such project or nothing changed.
export function updateProject(workspace: Workspace, id: string, change: (project: Project) => Project): Workspace {
  const index = workspace.projects.findIndex((p) => p.id === id);
  if (index < 0) return workspace;
  const before = workspace.projects[index];
  const after = change(before);
  if (after === before) return workspace;
  const projects = workspace.projects.slice();
  projects[index] = after;
  return { ...workspace, projects };
}

// Changes go to the project the page shows as active.
export function updateActiveProject(
  workspace: Workspace,
  change: Partial<Project> | ((project: Project) => Project),
): Workspace {
  const active = activeProjectOf(workspace.projects, workspace.activeProjectId);
  if (!active) return workspace;
  const index = workspace.projects.indexOf(active);
  const after = typeof change === "function" ? change(active) : { ...active, ...change };
  if (after === active) return workspace;
  const projects = workspace.projects.slice();
  projects[index] = after;
  return { ...workspace, projects };
}

function historyChange(update: Update<HistoryEntry[]>) {
  return (project: Project): Project => {
    const before = historyOf(project);
    const after = apply(update, before);
    if (after === before) return project;
    return { ...project, history: after.length > HISTORY_LIMIT ? after.slice(0, HISTORY_LIMIT) : after };
  };
}

function collectionsChange(update: Update<Folder[]>) {
  return (project: Project): Project => {
    const before = collectionsOf(project);
    const after = apply(update, before);
    return after === before ? project : { ...project, collections: after };
  };
}

function environmentsChange(update: Update<Environments>) {
  return (project: Project): Project => {
    const before = environmentsOf(project);
    const after = apply(update, before);
    return after === before ? project : { ...project, environments: after };
  };
}

export function setHistory(workspace: Workspace, update: Update<HistoryEntry[]>): Workspace {
  return updateActiveProject(workspace, historyChange(update));
}

export function setCollections(workspace: Workspace, update: Update<Folder[]>): Workspace {
  return updateActiveProject(workspace, collectionsChange(update));
}

export function setEnvironments(workspace: Workspace, update: Update<Environments>): Workspace {
  return updateActiveProject(workspace, environmentsChange(update));
}

// For work that outlives a change of selection (a send): address the project
// that was active when it began.
export function setHistoryFor(workspace: Workspace, projectId: string, update: Update<HistoryEntry[]>): Workspace {
  return updateProject(workspace, projectId, historyChange(update));
}

export function setEnvironmentsFor(workspace: Workspace, projectId: string, update: Update<Environments>): Workspace {
  return updateProject(workspace, projectId, environmentsChange(update));
}
