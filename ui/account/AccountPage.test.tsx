import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AccountPage } from "./AccountPage";

describe("AccountPage", () => {
  it("signed out, invites to sign in and calls onLogin", async () => {
    const onLogin = vi.fn();
    const onLogout = vi.fn();
    render(<AccountPage user={null} onLogin={onLogin} onLogout={onLogout} />);
    expect(screen.getByRole("heading", { name: "Personal Workspace" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /Sign In to Quorvell/ }));
    expect(onLogin).toHaveBeenCalledWith();
    expect(onLogout).not.toHaveBeenCalled();
  });

  it.each([
    ["ada@example.com", "A", "ada"],
    ["no-at-sign", "N", "no-at-sign"],
    ["<b>x</b>@y.z", "<", "<b>x</b>"],
  ])("signed in as %s, shows the initial, the title and the address as text", (email, initial, title) => {
    render(<AccountPage user={{ email }} onLogin={() => {}} onLogout={() => {}} />);
    expect(screen.getByText(initial, { exact: true })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
    expect(document.querySelector(".selectable")).toHaveTextContent(email);
    expect(document.querySelector("b")).toBeNull();
    for (const text of ["Account Profile", "Security", "Device Authorized", "Active", "Encrypted"]) {
      expect(screen.getByText(text, { exact: true })).toBeInTheDocument();
    }
  });

  it("signed in, calls onLogout from Sign Out", async () => {
    const onLogout = vi.fn();
    render(<AccountPage user={{ email: "a@b.c" }} onLogin={() => {}} onLogout={onLogout} />);
    await userEvent.click(screen.getByRole("button", { name: /Sign Out/ }));
    expect(onLogout).toHaveBeenCalledWith();
  });

  it("shows a restored record without an address as signed in, with Sign Out", () => {
    render(<AccountPage user={{ email: 7 } as never} onLogin={() => {}} onLogout={() => {}} />);
    expect(screen.getByRole("button", { name: /Sign Out/ })).toBeInTheDocument();
  });
});
