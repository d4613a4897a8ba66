// The seeded workspace the page benchmarks share: 500 saved requests in 10
// collections, 50 history entries with answers and 20 environments, stored in
// the running program's local storage. At a larger scale the project holds
// that many times the collections and environments, and as many projects in
// all hold 50 history entries each (a project keeps at most 50).

const row = (key, value) => ({ key, value, enabled: true });
function savedRequest(id, name, method) {
  return {
    id,
    name,
    method,
    url: `https://api.example.test/${name}?page={{page}}`,
    headers: [row("Content-Type", "application/json"), row("Accept", "*/*")],
    params: [row("page", "1")],
    body: '{\n  "name": "value"\n}',
    bodyType: "json",
    formData: [row("", "")],
    urlEncoded: [row("", "")],
    preRequestScript: "// Pre-request script\n",
    postResponseScript: "// Post-response script\n",
  };
}
const methods = ["GET", "POST", "PUT", "PATCH", "DELETE"];
function seededHistory(prefix) {
  const history = [];
  for (let h = 0; h < 50; h++) {
    history.push({
      ...savedRequest(`${prefix}h${h}`, `history-${h}`, methods[h % 5]),
      timestamp: 1_700_000_000_000 + h * 1000,
      response: {
        status: 200,
        body: JSON.stringify({ id: h, items: [1, 2, 3] }, null, 2),
        headers: { "content-type": "application/json" },
        time: "12ms",
        size: "0.05 KB",
      },
    });
  }
  return history;
}
export function seededProject(scale = 1) {
  const collections = [];
  for (let f = 0; f < 10 * scale; f++) {
    const requests = [];
    for (let r = 0; r < 50; r++) requests.push(savedRequest(`r${f}x${r}`, `resource-${f}-${r}`, methods[r % 5]));
    collections.push({ id: String(Math.random()), name: `Collection ${f}`, requests, folders: [], isOpen: f < 2 });
  }
  const history = seededHistory("");
  const environments = { "No Environment": {} };
  for (let e = 0; e < 20 * scale - 1; e++) {
    const variables = {};
    for (let v = 0; v < 10; v++) variables[`VAR_${v}`] = `value-${e}-${v}`;
    environments[`Env ${e}`] = variables;
  }
  return { id: "default-project", name: "Seeded", collections, history, environments, activeEnv: "Env 0" };
}

/** The seeded project first, then at a larger scale projects with history alone. */
export function seededProjects(scale = 1) {
  const more = [];
  for (let p = 1; p < scale; p++) {
    more.push({
      id: `more-${p}`,
      name: `More ${p}`,
      collections: [],
      history: seededHistory(`p${p}`),
      environments: { "No Environment": {} },
      activeEnv: "No Environment",
    });
  }
  return [seededProject(scale), ...more];
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Stores the seeded workspace at a scale, or the project list given, in a
 * program session on its home screen and reloads the page onto it.
 * @param {(method: string, path: string, body?: unknown) => Promise<any>} session
 * @param {number | object[]} [scaleOrProjects]
 */
export async function seedWorkspace(session, scaleOrProjects = 1) {
  const projects = typeof scaleOrProjects === "number" ? seededProjects(scaleOrProjects) : scaleOrProjects;
  await session("POST", "/execute/sync", {
    // What the page still waits to store goes first, so the reload keeps the seed.
    script: "window.__quorvellFlush?.(); localStorage.setItem('quorvell-projects', arguments[0]); location.reload();",
    args: [JSON.stringify(projects)],
  });
  for (let i = 0; i < 100; i++) {
    await pause(100);
    const shown = await session("POST", "/execute/sync", {
      script: "return document.querySelector('[data-testid=\"home-project\"]')?.textContent ?? '';",
      args: [],
    });
    if (shown.includes(projects[0].name)) return;
  }
  throw new Error("the seeded workspace did not load");
}
