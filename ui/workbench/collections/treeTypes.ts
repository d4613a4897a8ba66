import type { Folder, MethodCasing, Request } from "../../store/records";
import type { GetMethodClass } from "../../shell/MethodChip";

// The record allows a folder without an id, though the start-up load and the
// imports give every folder one; the id is handed on as it is.
export type FolderId = Folder["id"];
export type RequestId = Request["id"];

// What every tree item receives from the root view, unchanged at every depth.
export interface TreeCallbacks {
  onToggleFolder: (folderId: FolderId) => void;
  onAddSubfolder: (folderId: FolderId) => void;
  onCreateInCollection: (folderId: FolderId) => void;
  onSaveToCollection: (folderId: FolderId) => void;
  onRenameCollection: (folderId: FolderId, name: string) => void;
  onDeleteCollection: (folderId: FolderId, name: string) => void;
  onSelectRequest: (request: Request) => void;
  onRenameRequest: (requestId: RequestId, name: string) => void;
  onDeleteRequest: (folderId: FolderId, requestId: RequestId, name: string) => void;
  methodCasing: MethodCasing;
  getMethodClass: GetMethodClass;
}
