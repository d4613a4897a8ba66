import { memo } from "react";
import { ResponsePane, type ResponsePaneProps } from "../response/ResponsePane";
import type { Request } from "../../store/records";
import { BodyTab } from "./BodyTab";
import { KeyValueEditor } from "../../shell/KeyValueEditor";
import type { RowList } from "../../store/keyValueRows";
import type { RowOperations } from "./rowOperations";
import { ScriptEditor } from "./ScriptEditor";
import { TabButton } from "../../shell/TabButton";
import { ViewBoundary } from "../../shell/ViewBoundary";
import { Button } from "../../shell/Button";

// Edits of the request leave the answer's properties as they were, so the
// pane and its code editor are not drawn again while the user types.
const StableResponsePane = memo(ResponsePane);

export type RequestTab = "params" | "headers" | "body" | "scripts";

export const REQUEST_TABS: { key: RequestTab; label: string }[] = [
  { key: "params", label: "Parameters" },
  { key: "headers", label: "Headers" },
  { key: "body", label: "Body" },
  { key: "scripts", label: "Scripts" },
];

export interface RequestResponsePanelProps extends RowOperations, ResponsePaneProps {
  request: Request;
  setRequest: (request: Request) => void;
  activeTab: RequestTab | (string & {});
  setActiveTab: (tab: RequestTab) => void;
}

// Drawn again when the request or the answer changes, not when only the
// records the request is written back into do.
export const RequestResponsePanel = memo(function RequestResponsePanel(props: RequestResponsePanelProps) {
  const { request, setRequest, activeTab, setActiveTab } = props;

  const rows = (list: RowList, label: string, mono: boolean) => (
    <KeyValueEditor
      items={request[list] ?? []}
      label={label}
      mono={mono}
      onUpdate={(index, field, value) => props.updateKeyValuePair(list, index, field, value)}
      onAdd={() => props.addKeyValuePair(list)}
      onRemove={(index) => props.removeKeyValuePair(list, index)}
    />
  );

  const content = () => {
    switch (activeTab) {
      case "params":
        return rows("params", "Query Parameters", false);
      case "headers":
        return rows("headers", "Request Headers", true);
      case "body":
        return <BodyTab {...props} />;
      case "scripts":
        return (
          <div className="flex flex-col gap-6 md:flex-row">
            <ScriptEditor
              label="Pre-request Script"
              value={request.preRequestScript ?? ""}
              onChange={(preRequestScript) => setRequest({ ...request, preRequestScript })}
            />
            <ScriptEditor
              label="Post-response Script"
              value={request.postResponseScript ?? ""}
              onChange={(postResponseScript) => setRequest({ ...request, postResponseScript })}
            />
          </div>
        );
      default:
        return null;
    }
  };

  return (
    <div className="@container/panel flex min-h-0 flex-1 flex-col">
      {/* Beside the widest side panel the four tabs need closer spacing to
          stay on their one line. */}
      <nav
        role="tablist"
        className="flex h-11 shrink-0 items-stretch gap-6 border-b border-border/50 px-6 @max-[400px]/panel:gap-4 @max-[400px]/panel:px-4"
      >
        {REQUEST_TABS.map((tab) => (
          <TabButton
            key={tab.key}
            label={tab.label}
            active={activeTab === tab.key}
            onClick={() => setActiveTab(tab.key)}
          />
        ))}
      </nav>
      {/* The request tab keeps room for a heading and a few rows however tall
          the response pane is asked to be: the pane gives way instead. */}
      <div data-testid="request-tab-content" className="min-h-[150px] flex-1 overflow-y-auto p-6">
        {/* Keyed by tab, so the slide-in plays each time a tab is shown. */}
        <div key={activeTab} className="max-w-[56rem] animate-slide-in">
          {/* Another tab or another request is drawn afresh. */}
          <ViewBoundary what="This tab" resetKey={request}>
            {content()}
          </ViewBoundary>
        </div>
      </div>
      <ViewBoundary
        what="The response"
        resetKey={props.response}
        className="flex min-h-[150px] shrink-0 flex-col border-t border-border/50"
        ways={() => (
          <Button size="sm" variant="outline" onClick={() => props.setResponse(null)}>
            Clear response
          </Button>
        )}
      >
        <StableResponsePane
          response={props.response}
          setResponse={props.setResponse}
          activeResponseTab={props.activeResponseTab}
          setActiveResponseTab={props.setActiveResponseTab}
        />
      </ViewBoundary>
    </div>
  );
});
