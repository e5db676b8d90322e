// Settings of the build (Vite's import.meta.env), with working defaults.

/** The page's version: the program's, which the build passes in. */
export const APP_VERSION: string = (import.meta.env?.VITE_TESSMAR_VERSION as string | undefined) || "development build";

/** The product web site's download section, opened when an update fails. */
export const DOWNLOAD_URL: string =
  (import.meta.env?.VITE_TESSMAR_DOWNLOAD_URL as string | undefined) || "https://tessmar.app/download";
