// Lint rules for the page, its worker scripts, the end-to-end tests, the
// benchmarks and the tools.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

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
      // A name used only as a type is imported as one, so that it is plain
      // which imports the page's code needs at run time.
      "@typescript-eslint/consistent-type-imports": ["error", { disallowTypeAnnotations: false }],
    },
  },
  {
    files: ["ui/**/*.{ts,tsx}", "bench/**/*.tsx"],
    extends: [reactHooks.configs.flat["recommended-latest"]],
    languageOptions: { globals: globals.browser },
  },
  {
    // A test's probe component hands the hook's value out through a variable
    // of the test file; that is how the test reads it.
    files: ["ui/**/*.test.{ts,tsx}", "ui/test/**", "ui/**/testing.{ts,tsx}", "ui/**/testing/**", "bench/**/*.tsx"],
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
