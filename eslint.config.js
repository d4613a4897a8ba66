// Lint rules for the page, its worker scripts, the end-to-end tests, the
// benchmarks and the tools.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// The rules of the hooks plugin that check what the React Compiler needs. The
// page is not built with the compiler, and the patterns they flag are sound
// without it (a ref that holds the latest value is written during render,
// an effect copies a value into state). In ui/ they warn, so each finding
// stays in view until it is settled; elsewhere they hold as errors.
const compilerRules = Object.keys(reactHooks.configs.flat["recommended-latest"].rules).filter(
  (rule) => !["react-hooks/rules-of-hooks", "react-hooks/exhaustive-deps"].includes(rule),
);

export default defineConfig(
  { ignores: ["dist/", "build*/", "node_modules/", "e2e/out/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // As for the type check, a leading underscore marks a name kept unused
      // on purpose (a parameter a signature needs, a member left out of a copy).
      "@typescript-eslint/no-unused-vars": [
        "error",
        {
          argsIgnorePattern: "^_",
          varsIgnorePattern: "^_",
          destructuredArrayIgnorePattern: "^_",
          caughtErrorsIgnorePattern: "^(_|ignored$)",
        },
      ],
      // Empty cases that share one body each carry a comment saying why.
      "no-fallthrough": ["error", { allowEmptyCase: true }],
      // Control characters are matched on purpose: stored texts and names are
      // checked for NUL and the other C0 controls.
      "no-control-regex": "off",
    },
  },
  {
    files: ["ui/**/*.{ts,tsx}", "bench/**/*.tsx"],
    extends: [reactHooks.configs.flat["recommended-latest"]],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ["ui/**/*.{ts,tsx}"],
    rules: {
      ...Object.fromEntries(compilerRules.map((rule) => [rule, "warn"])),
      // Findings in ui/ left for review; raise to an error once they are settled.
      "no-useless-assignment": "warn",
    },
  },
  {
    // A test's probe component hands the hook's value out through a variable
    // of the test file; that is how the test reads it.
    files: ["ui/**/*.test.{ts,tsx}", "ui/test/**", "bench/**/*.tsx"],
    rules: { "react-hooks/globals": "off" },
  },
  {
    // Tests build lists with holes on purpose, to see how they are stored.
    files: ["ui/**/*.test.{ts,tsx}"],
    rules: { "no-sparse-arrays": "off" },
  },
  {
    // Read as text and run as the whole script of a worker: the top-level
    // functions are what the code around them calls.
    files: ["ui/**/*.js"],
    languageOptions: { sourceType: "script", globals: globals.worker },
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { vars: "local", caughtErrorsIgnorePattern: "^(_|ignored$)" }],
      "no-useless-assignment": "warn",
    },
  },
  {
    // The re-indenting pass: a module the page imports, whose text without
    // its exports begins the re-indenting worker's script.
    files: ["ui/workbench/send/reindent-json.js"],
    languageOptions: { sourceType: "module" },
  },
  {
    // The shell puts these into the program's page as classic scripts; the
    // bridge's declare the function that the shell runs them through.
    files: ["src/shell/page/**/*.js"],
    languageOptions: { sourceType: "script", globals: globals.browser },
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { vars: "local", caughtErrorsIgnorePattern: "^(_|ignored$)" }],
    },
  },
  {
    // A worker the bridge's page script starts from its text.
    files: ["src/shell/page/**/*_worker.js"],
    languageOptions: { globals: globals.worker },
  },
  {
    files: ["e2e/**", "bench/**/*.mjs", "tools/**", "*.config.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
);
