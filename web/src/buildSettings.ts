// Settings of the build (Vite's import.meta.env), with working defaults.

/** The page's version; equals the program's. */
export const APP_VERSION = "1.0.1";

/** The product web site's download section, opened when an update fails. */
export const DOWNLOAD_URL: string =
  (import.meta.env?.VITE_TESSMAR_DOWNLOAD_URL as string | undefined) || "https://tessmar.app/download";
