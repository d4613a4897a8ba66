// Plain script files imported as their text, to be run in workers.
declare module "*.js?raw" {
  const source: string;
  export default source;
}
