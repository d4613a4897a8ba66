import { useEffect, useState, type ComponentType } from "react";
import { errorText } from "../store/errorText";

/** A view whose code is not part of the page's first script. */
export interface Deferred<P extends object> {
  /** The view once its code is there, its placeholder until then. */
  View: ComponentType<P>;
  /** Loads the code, once however often it is called; a failed load is tried again next time. */
  load: () => Promise<ComponentType<P>>;
}

/** What a view shows in its place when its code could not be loaded. */
export interface FailedViewProps<P> {
  props: P;
  reason: string;
  retry: () => void;
}

/**
 * Wraps a view that the first screen does not show, so that its code loads
 * apart from the first script. Until it has loaded (normally long before the
 * view is wanted, since the page loads such views right after its first
 * paint), `Placeholder` takes the view's place at the view's size, so that
 * nothing moves when the view comes. Should the code fail to load, `Failed`
 * says so there instead of leaving the place empty.
 */
export function deferred<P extends object>(
  importView: () => Promise<ComponentType<P>>,
  Placeholder: ComponentType,
  Failed: ComponentType<FailedViewProps<P>>,
): Deferred<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;

  const load = () => {
    loading ??= importView().then(
      (view) => (loaded = view),
      (reason: unknown) => {
        loading = null;
        throw reason;
      },
    );
    return loading;
  };

  function View(props: P) {
    // Set when the code arrives while the placeholder shows, to draw again.
    const [, setArrived] = useState(false);
    const [failure, setFailure] = useState<string | null>(null);
    const [attempt, setAttempt] = useState(0);
    useEffect(() => {
      if (loaded) return;
      let mounted = true;
      load().then(
        () => {
          if (mounted) setArrived(true);
        },
        (reason: unknown) => {
          console.error("A view of the page could not be loaded:", reason);
          if (mounted) setFailure(errorText(reason));
        },
      );
      return () => {
        mounted = false;
      };
    }, [attempt]);
    const Loaded = loaded;
    if (Loaded) return <Loaded {...props} />;
    if (failure === null) return <Placeholder />;
    const retry = () => {
      setFailure(null);
      setAttempt((n) => n + 1);
    };
    return <Failed props={props} reason={failure} retry={retry} />;
  }

  return { View, load };
}
