// One item of the typical API listing that the large-answer benchmarks send,
// numbered `i`; `note` marks an item to be found.
/** @param {number} i @param {string | null} [note] */
export function listingItem(i, note = null) {
  return {
    id: 100000 + i,
    name: `Item number ${i} with a short description`,
    price: Math.round(i * 7.31) / 100,
    active: i % 3 === 0,
    tags: ["alpha", "beta", `t${i % 13}`],
    owner: { id: i % 500, email: `user${i % 500}@example.test` },
    note,
  };
}
