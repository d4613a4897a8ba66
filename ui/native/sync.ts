import { invoke } from "./bridge";

// What the page hands the upload: the project's id and name in clear beside
// its encrypted text.
export interface ProjectUploadArgs {
  email: string;
  projectId: string;
  projectName: string;
  projectData: { encrypted: true; payload: string };
}

// The service's reply, passed on as it came.
export async function syncProjectCommand(args: ProjectUploadArgs): Promise<unknown> {
  return invoke("sync_project", { ...args });
}
