// Sign-in, the account page and the notices feed in the real program, against
// the fake web service on loopback. The program must be a test build whose
// base address is http://127.0.0.1:PORT, with PORT in QUORVELL_FAKE_SERVICE_PORT
// (scripts/test.sh builds one beside the main build and runs this file with it).
import { beforeEach, describe, expect, it } from "vitest";
import { startAgain } from "./desktop";
import { byPlaceholder, byText, byTitle, type Page } from "./page";
import { control, eventually, hasServicePort, received, setUpServiceProgram } from "./service";

let page: Page;

const storedUser = async () => (await page.storage())["quorvell-user"] ?? null;
const signInLink = (email: string) => `quorvell://auth?email=${encodeURIComponent(email)}`;
const settingsButton = byText("Settings", "button");
const projectNames = async (): Promise<string[]> =>
  JSON.parse((await page.storage())["quorvell-projects"] ?? "[]").map((p: { name: string }) => p.name);
const question = "//*[@role='dialog']//p[starts-with(normalize-space(.), 'Sign in as ')]";
// What a second start that handed its command line over looks like.
const handedOver = { code: 0, stderr: "", windows: 0 };

async function newProject(name: string) {
  await page.click("//button[.//*[normalize-space(.)='Active Project']]");
  await page.click("//button[@aria-label='New Project']");
  await page.type(byPlaceholder("e.g. API Docs"), `${name}\uE007`);
  await page.gone(byPlaceholder("e.g. API Docs"));
}

async function signOutIfSignedIn() {
  const profile = "//button[starts-with(@title, 'Account Profile (')]";
  if ((await page.all(profile)).length === 0) return;
  await page.click(profile);
  await page.click("//button[starts-with(normalize-space(.), 'Sign Out')]");
  await eventually(storedUser, (v) => v === null, "the user is forgotten");
}

describe.skipIf(!hasServicePort)("account against the fake service", () => {
  setUpServiceProgram("account", (started) => (page = started));

  beforeEach(async () => {
    await control("/__reset", {});
  });

  it("signs in silently from a start link right after a sign-in press", async () => {
    await page.openProject("My First Project");
    await page.click(byTitle("Sign In", "button"));
    await page.click("//button[starts-with(normalize-space(.), 'Sign In to Quorvell')]");
    await eventually(
      async () => (await page.storage())["quorvell-sign-in-started"],
      (v) => /^\d+$/.test(v ?? ""),
      "the press is kept",
    );

    await page.restart([signInLink("ada+qa@example.com")]);
    expect(await eventually(storedUser, (v) => v !== null, "the user is stored")).toBe(
      '{"email":"ada+qa@example.com"}',
    );
    const lookups = await received("verify");
    expect(lookups.map((l) => l.url)).toEqual(["/api/desktop/verify?email=ada%2Bqa%40example.com"]);
    expect(Object.keys(lookups[0]!.headers).sort()).toEqual(["accept", "host"]);
    await page.openProject("My First Project");
    expect(await page.text(byTitle("Account Profile (ada+qa@example.com)", "button"))).toBe("A");
    await page.click(byTitle("Account Profile (ada+qa@example.com)", "button"));
    await page.screenshot("account-signed-in.png");
    // The start link came once: no second look-up follows.
    await new Promise((r) => setTimeout(r, 1000));
    expect(await received("verify")).toHaveLength(1);
  });

  it("asks before a start link that no sign-in press here started", async () => {
    await page.click(byTitle("Account Profile (ada+qa@example.com)", "button"));
    await page.click("//button[starts-with(normalize-space(.), 'Sign Out')]");
    await eventually(storedUser, (v) => v === null, "the user is forgotten");
    await control("/__script", { route: "verify", reply: { status: 200, json: { email: "Bob@Example.com" } } });

    await page.restart([signInLink("<b>bob</b>@example.com")]);
    await page.find(byText("Sign in as <b>bob</b>@example.com?"));
    await page.screenshot("account-confirm-link.png");
    expect(await page.all("//b")).toEqual([]);
    expect(await received("verify")).toEqual([]);
    expect(await storedUser()).toBeNull();

    await page.click(byText("Sign In", "button"));
    expect(await eventually(storedUser, (v) => v !== null, "the user is stored")).toBe('{"email":"Bob@Example.com"}');
    expect((await received("verify")).map((l) => l.url)).toEqual([
      "/api/desktop/verify?email=%3Cb%3Ebob%3C%2Fb%3E%40example.com",
    ]);
  });

  it("hands the link of a second start to the running program, which keeps every edit", async () => {
    await page.restart();
    await page.openProject("My First Project");
    await newProject("Made Before");

    expect(await startAgain([signInLink("carol@example.com")])).toEqual(handedOver);
    await page.find(byText("Sign in as carol@example.com?"));
    await page.click(byText("Sign In", "button"));
    await eventually(storedUser, (v) => v === '{"email":"carol@example.com"}', "the user is stored");
    await page.gone(question);

    // A start from the menu only brings the running window forward.
    expect(await startAgain([])).toEqual(handedOver);
    await newProject("Made After");
    // The link came once: one question, one look-up (beside the start's own
    // of the user restored from storage).
    expect(await page.all(question)).toEqual([]);
    const lookups = (await received("verify")).map((l) => l.url).filter((url) => url.includes("carol"));
    expect(lookups).toEqual(["/api/desktop/verify?email=carol%40example.com"]);
    await page.restart();
    expect(await projectNames()).toEqual(expect.arrayContaining(["Made Before", "Made After"]));
  });

  it("lets one of five links that come together after one press through, and asks for the others in turn", async () => {
    await page.restart();
    await page.openProject("My First Project");
    await signOutIfSignedIn();
    await control("/__reset", {});
    await page.click(byTitle("Sign In", "button"));
    await page.click("//button[starts-with(normalize-space(.), 'Sign In to Quorvell')]");
    const emails = ["one", "two", "three", "four", "five"].map((n) => `${n}@example.com`);
    const starts = await Promise.all(emails.map((email) => startAgain([signInLink(email)])));
    expect(starts).toEqual(emails.map(() => handedOver));

    const asked: string[] = [];
    for (let i = 0; i < 4; i++) {
      const text = await page.text(question);
      expect(await page.all("//*[@role='dialog']")).toHaveLength(1);
      asked.push(text.replace(/^Sign in as (.*)\?$/, "$1"));
      await page.click(byText("Cancel", "button"));
      await page.gone(byText(text));
    }
    const taken = (await received("verify")).map((l) => decodeURIComponent(l.url.split("email=")[1]!));
    expect(taken).toHaveLength(1);
    expect([...taken, ...asked].sort()).toEqual([...emails].sort());
    expect(await page.all(question)).toEqual([]);
    expect(await storedUser()).toBe(JSON.stringify({ email: taken[0] }));
  });

  it("refuses a link whose address would show as something else", async () => {
    expect(await startAgain([signInLink("\u202emoc.elgoog@nimda")])).toEqual(handedOver);
    await page.find(byText("Sign-In Link Refused"));
    await page.find(
      byText("The address in the link holds hidden or control characters, so it cannot be shown as it is."),
    );
    await page.screenshot("account-link-refused.png");
    expect(await page.all(question)).toEqual([]);
    expect(await received("verify")).toEqual([]);
  });

  it("shows a notice from the feed once, as text, and not again after a restart", async () => {
    await control("/__script", {
      route: "broadcasts",
      reply: {
        status: 200,
        json: { active: true, id: "n-7", title: "<i>Maintenance</i>", message: "Tonight at 22:00", type: "WARNING" },
      },
    });
    await page.restart();
    await page.find(byText("<i>Maintenance</i>"));
    await page.find(byText("Tonight at 22:00"));
    await page.screenshot("account-notice.png");
    expect(await page.all("//i")).toEqual([]);
    expect((await page.storage())["last_broadcast_id"]).toBe("n-7");

    await control("/__reset", {});
    await control("/__script", {
      route: "broadcasts",
      reply: {
        status: 200,
        json: { active: true, id: "n-7", title: "<i>Maintenance</i>", message: "Tonight at 22:00", type: "WARNING" },
      },
    });
    await page.restart();
    await eventually(
      () => received("broadcasts"),
      (seen) => seen.length >= 1,
      "the feed is fetched",
    );
    await new Promise((r) => setTimeout(r, 1000));
    expect(await page.all(byText("<i>Maintenance</i>"))).toEqual([]);
  });

  it("refuses a 25 MB notice, shows a long one cut to what a notice holds, and stays responsive", async () => {
    const huge = { active: true, id: "huge", title: "H".repeat(5_000_000), message: "M".repeat(20_000_000) };
    await control("/__script", { route: "broadcasts", reply: { status: 200, json: huge } });
    await page.restart();
    await eventually(
      () => received("broadcasts"),
      // The program may close the connection once it has read as much as it
      // takes, before the whole reply is handed over.
      (seen) => seen[0]?.answeredAt !== undefined || seen[0]?.abandonedAt !== undefined,
      "the notice is sent or given up",
    );
    // Once it is sent the page still answers a click, and nothing of the
    // notice shows.
    await page.click(settingsButton);
    await page.find(byText("Security", "button"));
    expect(await page.all("//*[starts-with(text(), 'HHHH')]")).toEqual([]);
    expect((await page.storage())["last_broadcast_id"]).not.toBe("huge");

    const long = { active: true, id: "long", title: "T".repeat(10_000), message: "word ".repeat(20_000) };
    await control("/__script", { route: "broadcasts", reply: { status: 200, json: long } });
    await page.restart();
    const title = await page.text("//*[starts-with(text(), 'TTTT')]");
    expect(title).toBe(`${"T".repeat(119)}\u2026`);
    // It wraps inside the notice rather than running past its edge.
    const overflow = await page.execute<number>(
      `const title = [...document.querySelectorAll("[role=status] div")].find((e) => e.textContent.startsWith("TTTT"));
       return title.getBoundingClientRect().right - title.closest("[role=status]").getBoundingClientRect().right;`,
    );
    expect(overflow).toBeLessThan(0);
    const message = await page.text("//*[starts-with(text(), 'word word')]");
    expect(message).toHaveLength(600);
    expect(message.endsWith("\u2026")).toBe(true);
    await page.screenshot("account-long-notice.png");
  });

  it("ends a check of a feed that never answers, and starts no other meanwhile", async () => {
    await control("/__script", { route: "broadcasts", reply: { hang: true } });
    await page.restart();
    const [hung] = await eventually(
      () => received("broadcasts"),
      (seen) => seen.length >= 1,
      "the feed is fetched",
    );
    await page.click(settingsButton);
    await page.find(byText("Security", "button"));
    // The page gives up on it within its time limit, well before the next
    // check falls due two minutes after the first.
    const [ended] = await eventually(
      () => received("broadcasts"),
      (seen) => seen[0]?.abandonedAt !== undefined,
      "the page ends the hanging check",
      90_000,
    );
    expect(ended!.abandonedAt! - hung!.at).toBeLessThan(120_000);
    expect(await received("broadcasts")).toHaveLength(1);
  }, 150_000);
});
