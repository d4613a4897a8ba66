// Leaves the seeded workspace, or one TIMES as large, in the program's storage
// (XDG_DATA_HOME), so the timed starts that follow open onto it. A larger
// workspace has TIMES as many collections and environments; its history stays
// at the 50 entries a project keeps. Prints the stored text's length, or
// "refused" and why when local storage does not take it (past its 5 MiB wall).
//
//   node bench/startup/seed.mjs PROGRAM [TIMES]
import { findElement, startSession } from "../page/engine.mjs";
import { seededProject, seedWorkspace } from "../page/seed.mjs";

function scaledProject(times) {
  const project = seededProject();
  const collections = [];
  for (let t = 0; t < times; t++)
    for (const collection of project.collections)
      collections.push({
        ...collection,
        id: `${collection.id}-${t}`,
        name: t === 0 ? collection.name : `${collection.name} (${t})`,
        requests: collection.requests.map((request) => ({ ...request, id: `${request.id}-${t}` })),
        isOpen: t === 0 && collection.isOpen,
      });
  const environments = { "No Environment": {} };
  for (let t = 0; t < times; t++)
    for (const [name, variables] of Object.entries(project.environments))
      if (name !== "No Environment") environments[t === 0 ? name : `${name} (${t})`] = variables;
  return { ...project, collections, environments };
}

const times = Number(process.argv[3] ?? 1);
const projects = [scaledProject(times)];

// One session; a driver that did not come up (its port taken meanwhile by
// another program on a busy machine) is started once more.
async function seed(attempt = 1) {
  let started;
  try {
    started = await startSession(process.argv[2]);
  } catch (error) {
    if (attempt >= 3) throw error;
    return seed(attempt + 1);
  }
  const { session, end } = started;
  try {
    await findElement(session, '[data-testid="home-project"]');
    await seedWorkspace(session, projects);
    console.log(JSON.stringify(projects).length);
  } catch (error) {
    const why = error instanceof Error ? error.message : String(error);
    if (!/quota/i.test(why)) throw error;
    console.log(`refused: ${why}`);
  } finally {
    await end();
  }
}

await seed();
