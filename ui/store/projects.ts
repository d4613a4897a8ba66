import { newProject, type Project } from "./records";
import { activeProjectOf, updateProject, type Workspace } from "./workspace";

export function findProject(workspace: Workspace, id: string): Project | undefined {
  return workspace.projects.find((p) => p.id === id);
}

// A new project goes to the end of the list and becomes selected.
export function createProject(workspace: Workspace, id: string, name: string): Workspace {
  return { projects: [...workspace.projects, newProject(id, name)], activeProjectId: id };
}

export function selectProject(workspace: Workspace, id: string): Workspace {
  return workspace.activeProjectId === id ? workspace : { ...workspace, activeProjectId: id };
}

export function renameProject(workspace: Workspace, id: string, name: string): Workspace {
  return updateProject(workspace, id, (project) => (project.name === name ? project : { ...project, name }));
}

// The copy shares the source's records, identifiers included; only the
// project itself gets a new id and name.
export function duplicateProject(workspace: Workspace, id: string, copyId: string): Workspace {
  const source = findProject(workspace, id);
  if (!source) return workspace;
  const copy: Project = { ...source, id: copyId, name: `${source.name} (Copy)` };
  return { projects: [...workspace.projects, copy], activeProjectId: copyId };
}

// Deleting the project the page shows passes the selection to the first
// remaining project (none when the list becomes empty).
export function deleteProject(workspace: Workspace, id: string): Workspace {
  const projects = workspace.projects.filter((p) => p.id !== id);
  if (projects.length === workspace.projects.length) return workspace;
  const shown = activeProjectOf(workspace.projects, workspace.activeProjectId);
  const activeProjectId = shown?.id === id ? (projects[0]?.id ?? "") : workspace.activeProjectId;
  return { projects, activeProjectId };
}
