// The re-indenting worker's script begins with the pass (reindent-json.js,
// its exports dropped), whose function the worker around it calls.
declare function layOutJson(text: string): { bytes: Uint8Array; ascii: boolean } | null;
