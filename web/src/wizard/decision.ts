/** Browser storage key holding "1" once the user skipped the onboarding. */
export const AX_SKIP_KEY = "tessmar.axOnboardingSkipped";

/**
 * Whether the onboarding wizard is due, given the accessibility status asked
 * once at start: only a status of false shows it, unless it was skipped before;
 * storage that cannot be read counts as not skipped.
 */
export function onboardingDue(status: boolean | null, readSkipMark: () => string | null): boolean {
  if (status !== false) return false;
  try {
    return readSkipMark() !== "1";
  } catch {
    return true;
  }
}

export function readSkipMarkFromStorage(): string | null {
  return window.localStorage.getItem(AX_SKIP_KEY);
}

/** Stores the skip mark; a storage failure is ignored. */
export function storeSkipMark(storage: Pick<Storage, "setItem"> | null = globalThis.localStorage ?? null): void {
  try {
    storage?.setItem(AX_SKIP_KEY, "1");
  } catch {
    // the wizard still closes
  }
}
