import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";

// Waits end as soon as what they wait for holds, so a long limit costs nothing
// on a quiet machine; on a busy one (CI beside other builds) the default
// second is not enough for a whole-program render, and a slow run must not
// read as a failed one.
configure({ asyncUtilTimeout: 20_000 });

// The page's own fetches (the notices feed) never leave the machine in
// tests: each answers 404, which the page drops silently. A test that needs
// an answer installs its own.
beforeEach(() => {
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response(null, { status: 404 })),
  );
});
