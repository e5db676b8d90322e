import { InvokeError } from "./invoke";
import type { TextKey } from "../i18n/locales/en";

// Native code texts ("CODE|detail") turned into the page's messages.

export interface MappedError {
  key: TextKey;
  values: Record<string, string>;
}

/** The text a native failure carries: an InvokeError's message, else its text form. */
export function failureMessage(e: unknown): string {
  if (e instanceof InvokeError) return e.message;
  if (e instanceof Error) return `${e.name}: ${e.message}`;
  return String(e);
}

/**
 * Splits a native text at "|": the first piece is the code, the rest joined
 * again is the detail. Known codes give a text key with its values; any other
 * text gives null and is shown as it came.
 */
export function mapNativeError(message: string): MappedError | null {
  const pieces = message.split("|");
  const code = pieces[0];
  const detail = pieces.slice(1).join("|");
  switch (code) {
    case "IMPORT_SCHEMA_MISMATCH":
      return { key: "configIo.error.schemaMismatch", values: { found: pieces[1] ?? "", expected: pieces[2] ?? "" } };
    case "IMPORT_WRONG_APP":
      return { key: "configIo.error.wrongApp", values: { app: detail } };
    case "IMPORT_READ_FAILED":
      return { key: "configIo.error.readFailed", values: { detail } };
    case "IMPORT_INVALID_JSON":
      return { key: "configIo.error.invalidJson", values: { detail } };
    case "IMPORT_INVALID":
      return { key: "configIo.error.invalid", values: { detail } };
    case "IMPORT_HOTKEY_CONFLICT":
      return { key: "configIo.error.hotkeyConflict", values: { accelerator: detail } };
    case "IMPORT_NO_PROFILES":
      return { key: "configIo.error.noProfiles", values: {} };
    case "EXPORT_WRITE_FAILED":
      return { key: "configIo.error.writeFailed", values: { detail } };
    default:
      return null;
  }
}

/** The message shown for a failure: the translated code text, or the text unchanged. */
export function nativeErrorText(e: unknown, t: (key: TextKey, values?: Record<string, string>) => string): string {
  const message = failureMessage(e);
  const mapped = mapNativeError(message);
  return mapped ? t(mapped.key, mapped.values) : message;
}
