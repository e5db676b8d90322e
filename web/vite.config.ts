import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import legacy from "@vitejs/plugin-legacy";

// The page is served from the program's embedded assets, so every asset
// reference is absolute from the scheme's root. The legacy plug-in adds the
// fallback build that engines without module scripts load instead.
export default defineConfig({
  base: "/",
  plugins: [react(), legacy({ targets: ["defaults", "not IE 11"] })],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 4096,
    sourcemap: false,
    rollupOptions: {
      onwarn(warning, warn) {
        // Packages' comments that look like annotations in places the bundler ignores.
        if (warning.code === "INVALID_ANNOTATION") return;
        warn(warning);
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    globals: true,
  },
});
