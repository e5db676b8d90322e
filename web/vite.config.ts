import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";

/**
 * The Content-Security-Policy the page needs, written to dist/csp.txt for the
 * web view host: scripts from the page's own origin only; styles inline too
 * (the interface kit injects its style elements at run time and themes set
 * variables on the body); images also as data URLs (application icons).
 */
export const CONTENT_SECURITY_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data:",
  "font-src 'self' data:",
  "connect-src 'self'",
  "object-src 'none'",
  "base-uri 'none'",
  "frame-ancestors 'none'",
].join("; ");

function contentSecurityPolicy(): Plugin {
  return {
    name: "tessmar-csp",
    apply: "build",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "csp.txt", source: CONTENT_SECURITY_POLICY + "\n" });
    },
  };
}

// The page is served from the program's embedded assets, so every asset
// reference is absolute from the scheme's root. Module scripts only: the one
// engine that shows the page (WebKitGTK) runs them, so no fallback build.
export default defineConfig({
  base: "/",
  plugins: [react(), contentSecurityPolicy()],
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
