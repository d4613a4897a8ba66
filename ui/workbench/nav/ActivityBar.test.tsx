import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { User } from "../../store/records";
import { ActivityBar, type PageKey } from "./ActivityBar";

// Top to bottom, the key each button asks for.
const ORDER: (PageKey | null)[] = [
  "home",
  "projects",
  null,
  "history",
  "environments",
  "collections",
  "user",
  "themes",
  "settings",
];

function renderBar(activePage: PageKey | null, user: User | null = null) {
  const onPageChange = vi.fn();
  render(<ActivityBar activePage={activePage} onPageChange={onPageChange} user={user} />);
  return onPageChange;
}

it("asks for the pages in order, top to bottom", async () => {
  const onPageChange = renderBar(null);
  for (const button of screen.getAllByRole("button")) await userEvent.click(button);
  expect(onPageChange.mock.calls).toEqual(ORDER.map((page) => [page]));
});

it.each(ORDER.map((page) => [page]))("marks only the button of %s as current", (activePage) => {
  renderBar(activePage);
  const current = screen.getAllByRole("button").map((button) => button.hasAttribute("aria-current"));
  // The settings screen is no page: the gear is never current.
  expect(current).toEqual(ORDER.map((page) => page === activePage && page !== "settings"));
});

it("asks for the open page again instead of closing it", async () => {
  const onPageChange = renderBar("projects");
  await userEvent.click(screen.getAllByRole("button")[1]);
  expect(onPageChange).toHaveBeenCalledExactlyOnceWith("projects");
});

it("shows the logo", () => {
  renderBar(null);
  expect(screen.getByRole("img", { name: "Quorvell" })).toBeInTheDocument();
});

describe("account entry", () => {
  const accountButton = () => screen.getAllByRole("button")[ORDER.indexOf("user")];

  it.each([
    ["lower-case address", "ada@example.com", "A"],
    ["address starting with a digit", "7up@example.com", "7"],
    ["accented address", "émile@example.fr", "É"],
    ["address outside the basic plane", "𝒶lice@example.com", "𝒶"],
  ])("signed in with a %s shows its first character", (_case, email, initial) => {
    renderBar(null, { email });
    expect(accountButton()).toHaveTextContent(new RegExp(`^${initial}$`, "u"));
    expect(accountButton()).toHaveAttribute("title", `Account Profile (${email})`);
  });

  it("signed out shows a person and offers to sign in", () => {
    renderBar(null, null);
    expect(accountButton()).toHaveAttribute("title", "Sign In");
    expect(screen.getByTestId("person-icon")).toBeInTheDocument();
  });

  it.each([
    ["no e-mail field", {}],
    ["an empty e-mail", { email: "" }],
    ["a numeric e-mail", { email: 42 }],
    ["a null e-mail", { email: null }],
    ["an object as e-mail", { email: { address: "ada@example.com" } }],
  ])("a stored user with %s still counts as signed in", async (_case, record) => {
    const onPageChange = renderBar(null, record as unknown as User);
    expect(accountButton()).toHaveAttribute("title", "Account Profile");
    expect(screen.getByTestId("person-icon")).toBeInTheDocument();
    await userEvent.click(accountButton());
    expect(onPageChange).toHaveBeenCalledWith("user");
  });

  it("is filled while the account page shows", () => {
    renderBar("user", { email: "ada@example.com" });
    expect(accountButton()).toHaveClass("bg-primary", "text-black");
  });
});
