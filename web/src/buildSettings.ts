// Settings of the build (Vite's import.meta.env), with working defaults.

/** The page's version: the program's, which the build passes in. */
export const APP_VERSION: string = (import.meta.env?.VITE_TESSMAR_VERSION as string | undefined) || "development build";
