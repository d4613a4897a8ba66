import { useEffect, useMemo, useState } from "react";
import { afterNextFrame } from "../code/pieces";
import {
  findPromotion,
  piecesMayHoldPromotion,
  quickPromotion,
  quickPromotionOfPieces,
  type Promotion,
} from "./promotion";

/**
 * The promotional content of a body, or null. A large body is shown as text
 * until the parse apart from the page has answered.
 */
export function usePromotion(body: string, pieces?: readonly string[]): Promotion | null {
  // A body made of pieces is told by its pieces: comparing it with another
  // long text of the same length would make both flat.
  const key = pieces ?? body;
  // Kept per body: the pane renders on every step of a height drag.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the body and its pieces
  const quick = useMemo(() => (pieces ? quickPromotionOfPieces(pieces) : quickPromotion(body)), [key]);
  const [found, setFound] = useState<{ key: string | readonly string[]; promotion: Promotion | null } | null>(null);

  useEffect(() => {
    if (quick !== undefined) return;
    const abort = new AbortController();
    const find = () => {
      void findPromotion(body, undefined, abort.signal).then((promotion) => {
        if (!abort.signal.aborted) setFound({ key, promotion });
      });
    };
    if (!pieces) {
      find();
      return () => abort.abort();
    }
    // A long text in pieces is searched once the frame that shows it is
    // drawn, not while it is drawn: the search reads all of it.
    const stop = afterNextFrame(() => {
      if (piecesMayHoldPromotion(pieces)) find();
      else setFound({ key, promotion: null });
    });
    return () => {
      stop();
      abort.abort();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the body
  }, [key, quick]);

  if (quick !== undefined) return quick;
  return found?.key === key ? found.promotion : null;
}
