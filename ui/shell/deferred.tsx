import { useEffect, useState, type ComponentType } from "react";

/** A view whose code is not part of the page's first script. */
export interface Deferred<P extends object> {
  /** The view once its code is there, its placeholder until then. */
  View: ComponentType<P>;
  /** Loads the code, once however often it is called; a failed load is tried again next time. */
  load: () => Promise<ComponentType<P>>;
}

/**
 * Wraps a view that the first screen does not show, so that its code loads
 * apart from the first script. Until it has loaded (normally long before the
 * view is wanted, since the page loads such views right after its first
 * paint), `Placeholder` takes the view's place at the view's size, so that
 * nothing moves when the view comes.
 */
export function deferred<P extends object>(
  importView: () => Promise<ComponentType<P>>,
  Placeholder: ComponentType,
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
    useEffect(() => {
      if (loaded) return;
      let mounted = true;
      load().then(
        () => {
          if (mounted) setArrived(true);
        },
        (reason: unknown) => console.error("A view of the page could not be loaded:", reason),
      );
      return () => {
        mounted = false;
      };
    }, []);
    const Loaded = loaded;
    return Loaded ? <Loaded {...props} /> : <Placeholder />;
  }

  return { View, load };
}
