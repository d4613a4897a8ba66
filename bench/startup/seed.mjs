// Leaves the seeded workspace in the program's storage (XDG_DATA_HOME), so the
// timed starts that follow open onto it.
//
//   node bench/startup/seed.mjs PROGRAM
import { findElement, startSession } from "../page/engine.mjs";
import { seedWorkspace } from "../page/seed.mjs";

const { session, end } = await startSession(process.argv[2]);
try {
  await findElement(session, '[data-testid="home-project"]');
  await seedWorkspace(session);
} finally {
  await end();
}
