// Local storage that counts its quota as the program's engine does: 5,242,880
// bytes per origin, keys and values together, a text taking one byte a
// character while all its characters are Latin-1 and two once any is not.
// jsdom counts characters against five million instead, which hides faults
// at the real wall. The rule is written out here on its own, not taken from
// the code under test.

export const ENGINE_QUOTA = 5 * 1024 * 1024;

function bytes(text: string): number {
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) > 0xff) return text.length * 2;
  return text.length;
}

export class EngineStorage implements Storage {
  private readonly items = new Map<string, string>();
  // Every key given to setItem, refused writes included, in order.
  readonly writes: string[] = [];

  constructor(private readonly quota = ENGINE_QUOTA) {}

  get length(): number {
    return this.items.size;
  }

  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }

  getItem(key: string): string | null {
    return this.items.get(String(key)) ?? null;
  }

  setItem(key: string, value: string): void {
    const name = String(key);
    const text = String(value);
    this.writes.push(name);
    let used = bytes(name) + bytes(text);
    for (const [other, held] of this.items) if (other !== name) used += bytes(other) + bytes(held);
    if (used > this.quota) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.items.set(name, text);
  }

  removeItem(key: string): void {
    this.items.delete(String(key));
  }

  clear(): void {
    this.items.clear();
  }

  // What is free, in the engine's bytes.
  free(): number {
    let used = 0;
    for (const [name, held] of this.items) used += bytes(name) + bytes(held);
    return this.quota - used;
  }

  writesOf(key: string): number {
    return this.writes.filter((name) => name === key).length;
  }
}

// Puts a fresh engine-rule storage in place of the page's local storage until
// the returned function puts jsdom's back.
export function useEngineStorage(quota?: number): { storage: EngineStorage; restore: () => void } {
  const original = Object.getOwnPropertyDescriptor(window, "localStorage");
  const storage = new EngineStorage(quota);
  Object.defineProperty(window, "localStorage", { configurable: true, get: () => storage });
  return {
    storage,
    restore: () => {
      if (original) Object.defineProperty(window, "localStorage", original);
      else delete (window as { localStorage?: Storage }).localStorage;
    },
  };
}
