import type { TextKey } from "../../i18n/locales/en";

export type GuideStep = "ax" | "enable" | "appearance" | "hotkeys";

/** The guide's steps, numbered from 1: the accessibility step only once its status is known. */
export function guideSteps(
  axStatus: boolean | null,
): { step: GuideStep; number: number; label: TextKey; desc: TextKey }[] {
  const steps: GuideStep[] =
    axStatus === null ? ["enable", "appearance", "hotkeys"] : ["ax", "enable", "appearance", "hotkeys"];
  return steps.map((step, i) => ({
    step,
    number: i + 1,
    label: `guide.step.${step}` as TextKey,
    desc: `guide.step.${step}.desc` as TextKey,
  }));
}
