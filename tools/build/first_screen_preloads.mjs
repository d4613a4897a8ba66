// A build step of the page: the files the first screen shows (its fonts and
// its picture) are asked for from the page's head, beside its first script,
// instead of once the first layout finds them. A font that comes after that
// layout swaps in and draws the screen again, a picture that comes late draws
// it once more; in an engine that draws in software each such frame costs as
// much as the first one.

/** @type {[RegExp, Record<string, string | boolean>][]} */
const KINDS = [
  [/\.woff2$/, { as: "font", type: "font/woff2", crossorigin: true }],
  [/\.png$/, { as: "image" }],
];

/**
 * @param {string[]} sources the names of the source files, as the bundle
 *   gives them (the file name without its folder), in the order to ask for them
 * @returns {import("vite").Plugin}
 */
export function firstScreenPreloads(sources) {
  return {
    name: "quorvell-first-screen-preloads",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const assets = Object.values(context.bundle ?? {}).filter((file) => file.type === "asset");
        return sources.map((source) => {
          const found = assets.filter((asset) => asset.names.includes(source));
          if (found.length !== 1) throw new Error(`the page has ${found.length} files built from ${source}, not one`);
          const kind = KINDS.find(([pattern]) => pattern.test(source));
          if (!kind) throw new Error(`no way to ask for ${source} ahead`);
          return {
            tag: "link",
            attrs: { rel: "preload", href: `/${found[0].fileName}`, ...kind[1] },
            injectTo: /** @type {const} */ ("head"),
          };
        });
      },
    },
  };
}
