import { useEffect, useMemo, useState } from "react";
import { findPromotion, quickPromotion, type Promotion } from "./promotion";

/**
 * The promotional content of a body, or null. A large body is shown as text
 * until the parse apart from the page has answered.
 */
export function usePromotion(body: string): Promotion | null {
  // Kept per body: the pane renders on every step of a height drag.
  const quick = useMemo(() => quickPromotion(body), [body]);
  const [found, setFound] = useState<{ body: string; promotion: Promotion | null } | null>(null);

  useEffect(() => {
    if (quick !== undefined) return;
    const abort = new AbortController();
    void findPromotion(body, undefined, abort.signal).then((promotion) => {
      if (!abort.signal.aborted) setFound({ body, promotion });
    });
    return () => abort.abort();
  }, [body, quick]);

  if (quick !== undefined) return quick;
  return found?.body === body ? found.promotion : null;
}
