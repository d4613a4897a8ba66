// @ts-check
// The opener plug-in's page script: a link the page would open in a new
// window (target _blank, or a click with Ctrl or Shift) goes to the desktop's
// default handler instead, if it is a web, mail or telephone address.
(() => {
  const page = /** @type {import("./types").PageWindow} */ (/** @type {unknown} */ (window));
  const bridge = page.__QUORVELL__;
  if (!bridge) return;
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href, location.href);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    bridge.invoke("plugin:opener|open_url", { url: url.href }).catch((e) => console.error(e));
  });
})();
