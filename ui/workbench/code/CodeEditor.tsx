import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { mergeClasses } from "../../shell/classNames";
import { useLatest } from "../../shell/useLatest";
import type { LongText } from "../../store/longText";
import { EditorSession, type EditorText } from "./editorSession";
import type { CodeMode, Settings } from "./setup";

export type { CodeMode } from "./setup";

export interface CodeEditorProps {
  /**
   * The text. A long text is taken in its pieces as they are and told from
   * another by itself, as reading its characters or comparing it with
   * another of the same length would make it flat.
   */
  value: string | LongText;
  mode: CodeMode;
  /** Called with the whole text after every change the user makes. */
  onChange?: (text: string) => void;
  readOnly?: boolean;
  fontSize: number;
  /** Space above the first line and below the last, in pixels. */
  verticalPadding: number;
  className?: string;
  ariaLabel?: string;
  /**
   * Given the editor's session once it is made, and null once it is gone:
   * how code beside the editor reads its document and moves its selection.
   */
  onSession?: (session: EditorSession | null) => void;
}

interface Latest {
  text: EditorText;
  settings: Settings;
  onChange?: (text: string) => void;
  onSession?: (session: EditorSession | null) => void;
}

// Made out here, not in the component: a closure made in a render keeps all
// of that render's values alive, and the edit handler and the teardown live
// as long as the editor, which would keep the first document it showed,
// however large, until it goes.
function startSession(
  parent: HTMLElement,
  latest: RefObject<Latest>,
  session: { current: EditorSession | null },
): () => void {
  const made = new EditorSession(parent, latest.current.text, latest.current.settings, (text) =>
    latest.current.onChange?.(text),
  );
  session.current = made;
  latest.current.onSession?.(made);
  return () => {
    session.current = null;
    made.dispose();
    latest.current.onSession?.(null);
  };
}

/**
 * The page's code editor. The document is the `value` property: a new value
 * from outside replaces the document and its undo history, while the user's
 * own edits are reported through `onChange`. Only the visible lines are drawn
 * and parsed, so a document of many megabytes stays responsive.
 */
export function CodeEditor({
  value,
  mode,
  onChange,
  readOnly = false,
  fontSize,
  verticalPadding,
  className,
  ariaLabel,
  onSession,
}: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const session = useRef<EditorSession | null>(null);
  const text: EditorText = value;
  // What the editor is made with, and whom it tells of edits: the values of
  // the last committed render.
  const latest = useLatest<Latest>({
    text,
    settings: { mode, readOnly, fontSize, verticalPadding, ariaLabel },
    onChange,
    onSession,
  });

  // Made once the page is drawn; later texts and settings arrive through the
  // effects below.
  useEffect(() => startSession(host.current!, latest, session), [latest]);

  // Before the page draws, so a new answer shows in the same frame as the
  // rest of what it changes, not one frame after, and with the settings of
  // that frame.
  useLayoutEffect(() => {
    session.current?.show(text, { mode, readOnly, fontSize, verticalPadding, ariaLabel });
  }, [text, mode, readOnly, fontSize, verticalPadding, ariaLabel]);

  useEffect(() => {
    session.current?.configure({ mode, readOnly, fontSize, verticalPadding, ariaLabel });
  }, [mode, readOnly, fontSize, verticalPadding, ariaLabel]);

  return <div ref={host} className={mergeClasses("selectable h-full w-full overflow-hidden", className)} />;
}
