import { fakeTimers } from "../test/fakeTimers";
import { writeLater } from "./writeLater";

function setUp() {
  const { timers, advance } = fakeTimers();
  const written: number[] = [];
  const later = writeLater<number>((value) => written.push(value), { quietMs: 300, maxWaitMs: 2000, timers });
  return { later, advance, written };
}

describe("writeLater", () => {
  it("writes the last value once the changes pause", () => {
    const { later, advance, written } = setUp();
    for (let i = 1; i <= 5; i++) {
      later.schedule(i);
      advance(100);
    }
    expect(written).toEqual([]);
    expect(later.pending()).toBe(true);
    advance(200);
    expect(written).toEqual([5]);
    expect(later.pending()).toBe(false);
    advance(5000);
    expect(written).toEqual([5]);
  });

  it("writes at the latest the longest wait after the first unwritten change", () => {
    const { later, advance, written } = setUp();
    for (let i = 1; i <= 30; i++) {
      later.schedule(i);
      advance(100);
    }
    // Changes every 100 ms never pause for 300 ms, yet one write came at 2 s
    // with the value of that moment, and the next waits again.
    expect(written).toEqual([20]);
    advance(300);
    expect(written).toEqual([20, 30]);
  });

  it("a write the longest wait forces runs where `between` puts it, with the value waiting then", () => {
    const { timers, advance } = fakeTimers();
    const written: number[] = [];
    const held: (() => void)[] = [];
    const later = writeLater<number>((value) => written.push(value), {
      quietMs: 300,
      maxWaitMs: 2000,
      timers,
      between: (write) => held.push(write),
    });
    // A pause writes at once.
    later.schedule(1);
    advance(300);
    expect(written).toEqual([1]);
    // Changes that go on are held at 2 s, and written with the value of the
    // moment the held write runs.
    for (let i = 2; i <= 21; i++) {
      later.schedule(i);
      advance(100);
    }
    expect(written).toEqual([1]);
    expect(held).toHaveLength(1);
    later.schedule(22);
    held.shift()!();
    expect(written).toEqual([1, 22]);
    // A flush meanwhile writes at once and leaves nothing for the held write.
    for (let i = 23; i <= 43; i++) {
      later.schedule(i);
      advance(100);
    }
    later.flush();
    held.shift()!();
    expect(written).toEqual([1, 22, 43]);
    advance(5000);
    expect(written).toEqual([1, 22, 43]);
  });

  it("flush writes what waits at once and only once", () => {
    const { later, advance, written } = setUp();
    later.flush();
    expect(written).toEqual([]);
    later.schedule(1);
    later.schedule(2);
    later.flush();
    expect(written).toEqual([2]);
    advance(5000);
    later.flush();
    expect(written).toEqual([2]);
  });
});
