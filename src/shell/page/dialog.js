// @ts-check
// The dialog plug-in's page script: alert shows the system's message box and
// returns at once; confirm asks the system's yes/no box and answers with a
// promise.
(() => {
  const page = /** @type {import("./types").PageWindow} */ (/** @type {unknown} */ (window));
  const bridge = page.__QUORVELL__;
  if (!bridge) return;
  page.alert = (message) => {
    bridge
      .invoke("plugin:dialog|message", { message: message === undefined ? "" : String(message) })
      .catch((e) => console.error(e));
  };
  page.confirm = (message) =>
    bridge.invoke("plugin:dialog|confirm", { message: message === undefined ? "" : String(message) });
})();
