import { DEFAULT_ANIMATION, wholeProfile } from "../../api/configOps";
import type { AnimationConfig, FocusMode, Profile, ProfileAppearance } from "../../api/types";
import type { TextKey } from "../../i18n/locales/en";

/** Longest profile name the edit form takes. */
export const PROFILE_NAME_MAX = 40;

/** The edit drawer's form values. */
export interface ProfileForm {
  name: string;
  intensity: number;
  color: Profile["color"];
  animation: AnimationConfig | null;
  focus_mode: FocusMode;
  focus_limit: number | null;
  appearance: "none" | "Light" | "Dark";
}

/** The text key of what is wrong with a profile name, or null when it is fine. */
export function profileNameError(name: string | undefined | null): TextKey | null {
  if (name === undefined || name === null || name.trim() === "") return "profiles.nameRequired";
  return null;
}

/** The form filled with a profile's stored values. */
export function formFromProfile(p: Profile): ProfileForm {
  return {
    name: p.name,
    intensity: p.intensity,
    color: p.color,
    animation: p.animation ?? null,
    focus_mode: p.focus_mode,
    focus_limit: p.focus_limit ?? 1,
    appearance: p.appearance ?? "none",
  };
}

/** The whole profile the form saves: the name trimmed, the default animation when none is set. */
export function profileFromForm(id: string, form: ProfileForm): Profile {
  const appearance: ProfileAppearance = form.appearance === "none" ? null : form.appearance;
  return wholeProfile({
    id,
    name: form.name.trim().slice(0, PROFILE_NAME_MAX),
    intensity: form.intensity,
    color: form.color,
    animation: form.animation ?? { ...DEFAULT_ANIMATION },
    focus_mode: form.focus_mode,
    focus_limit: form.focus_limit ?? 1,
    appearance,
  });
}

/** The animation switch: its value is the whole animation, keeping the duration when switched. */
export function switchAnimation(current: AnimationConfig | null, enabled: boolean): AnimationConfig {
  return { enabled, duration_ms: current?.duration_ms ?? DEFAULT_ANIMATION.duration_ms };
}

/** Template ids and the names they are created with (null: the program names it). */
export const PROFILE_TEMPLATES: { id: "standard" | "eye_care"; label: TextKey }[] = [
  { id: "standard", label: "profiles.template.standard" },
  { id: "eye_care", label: "profiles.template.eyeCare" },
];

export function templateName(template: "standard" | "eye_care", t: (key: TextKey) => string): string | null {
  return template === "eye_care" ? t("profiles.template.eyeCare") : null;
}
