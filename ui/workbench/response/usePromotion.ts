import { useEffect, useMemo, useState } from "react";
import type { LongText } from "../../store/longText";
import {
  findPromotion,
  piecesMayHoldPromotionInSlices,
  quickPromotion,
  quickPromotionOfPieces,
  type Promotion,
} from "./promotion";

/**
 * The promotional content of a body, or null. A large body is shown as text
 * until the parse apart from the page has answered.
 */
export function usePromotion(body: string | LongText): Promotion | null {
  // A long text is told by itself, never by its characters: comparing it
  // with another of the same length would make both flat.
  // Kept per body: the pane renders on every step of a height drag.
  const quick = useMemo(
    () => (typeof body === "string" ? quickPromotion(body) : quickPromotionOfPieces(body.pieces)),
    [body],
  );
  const [found, setFound] = useState<{ body: string | LongText; promotion: Promotion | null } | null>(null);

  useEffect(() => {
    if (quick !== undefined) return;
    const abort = new AbortController();
    const find = (text: string) => {
      void findPromotion(text, undefined, abort.signal).then((promotion) => {
        if (!abort.signal.aborted) setFound({ body, promotion });
      });
    };
    if (typeof body === "string") {
      find(body);
      return () => abort.abort();
    }
    // A long text is searched once the frame that shows it is drawn, not
    // while it is drawn, and in slices: the search reads all of it.
    const stop = piecesMayHoldPromotionInSlices(body.pieces, (may) => {
      if (may) find(body.flatText());
      else setFound({ body, promotion: null });
    });
    return () => {
      stop();
      abort.abort();
    };
  }, [body, quick]);

  if (quick !== undefined) return quick;
  return found?.body === body ? found.promotion : null;
}
