// Lint of the settings page: TypeScript's recommended rules and the rules of
// React hooks (as errors), over the page's sources and its browser tests.
import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// Every native command goes through the call wrapper (api/invoke.ts).
const BARE_CALL = {
  group: ["**/bridge"],
  importNames: ["call"],
  message: "Call native commands through invoke (api/invoke.ts).",
};

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  {
    files: ["src/**/*.{ts,tsx}", "vite.config.ts"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { globals: globals.browser },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    // Only api/commands.ts keeps the two bare calls that must not raise InvokeErrors.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/api/invoke.ts", "src/api/commands.ts"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [BARE_CALL],
        },
      ],
    },
  },
  {
    // A page takes what it shares with another from components/ or pages/logic/
    // (the pattern above is named again: this rule replaces it for pages).
    files: ["src/pages/*.tsx"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            BARE_CALL,
            {
              group: ["./*Page"],
              message: "Pages do not import each other: share through components/ or pages/logic/.",
            },
          ],
        },
      ],
    },
  },
  {
    files: ["browser-tests/**/*.{js,mjs}"],
    extends: [js.configs.recommended],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
