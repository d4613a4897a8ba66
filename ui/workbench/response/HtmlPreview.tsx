import { useMemo, useState } from "react";
import { Button } from "../../shell/Button";
import { flatText } from "../../store/longText";
import { previewAsksFirst, showPreviewLabel, utf8Size } from "./previewGate";
import type { ShownAnswer } from "./readResponse";

// The document runs scripts, but in a frame of its own opaque origin: it
// reaches neither the page, nor its storage, nor the native bridge.
//
// A large frame is not clipped to the panel's rounded corners: in this engine
// a rounded clip on a frame costs the window a stall as long as the frame's
// own layout again. It sits inside the panel's padding instead, clear of the
// corners. A small one keeps the clip, which costs it next to nothing.
function Frame({ html, large }: { html: string; large: boolean }) {
  const panel = large ? "rounded-xl bg-white p-1" : "overflow-hidden rounded-xl bg-white";
  return (
    <div className={`absolute inset-4 ${panel}`}>
      <iframe title="HTML Preview" sandbox="allow-scripts" srcDoc={html} className="h-full w-full border-0" />
    </div>
  );
}

function AskFirst({ answer, onShow }: { answer: ShownAnswer; onShow: () => void }) {
  const size = useMemo(() => utf8Size(typeof answer.body === "string" ? [answer.body] : answer.body.pieces), [answer]);
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 p-4 text-center text-muted-foreground">
      <p className="text-sm">The whole window stands still while a preview this large is drawn.</p>
      <Button size="sm" variant="outline" data-testid="show-preview" onClick={onShow}>
        {showPreviewLabel(size)}
      </Button>
    </div>
  );
}

/**
 * The answer's body as a page. A very large one is drawn only once the user
 * asks, each time the view is shown and for each new answer.
 */
export function HtmlPreview({ answer }: { answer: ShownAnswer }) {
  const [askedFor, setAskedFor] = useState<ShownAnswer | null>(null);
  const large = previewAsksFirst(answer.body.length);
  if (large && askedFor !== answer) return <AskFirst answer={answer} onShow={() => setAskedFor(answer)} />;
  return <Frame html={flatText(answer.body)} large={large} />;
}
