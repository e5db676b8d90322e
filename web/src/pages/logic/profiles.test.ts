import { describe, expect, it } from "vitest";
import type { Profile } from "../../api/types";
import { formFromProfile, profileFromForm, profileNameError, switchAnimation, templateName } from "./profiles";

const base: Profile = {
  id: "p1",
  name: "Work",
  intensity: 40,
  color: [0, 0, 0],
  animation: { enabled: false, duration_ms: 250 },
  focus_mode: "SingleWindow",
  focus_limit: 3,
  appearance: "Dark",
};

describe("profile drawer", () => {
  it.each([
    ["", "profiles.nameRequired"],
    ["   ", "profiles.nameRequired"],
    ["\t\n", "profiles.nameRequired"],
    [undefined, "profiles.nameRequired"],
    ["Night", null],
    [" a ", null],
  ] as const)("name %j gives %s", (name, error) => {
    expect(profileNameError(name)).toBe(error);
  });

  it("saves the name trimmed and at most 40 characters", () => {
    const form = { ...formFromProfile(base), name: `  ${"x".repeat(45)}  ` };
    expect(profileFromForm("p1", form).name).toBe("x".repeat(40));
    expect(profileFromForm("p1", { ...form, name: "  Focus  " }).name).toBe("Focus");
  });

  it("round-trips a stored profile unchanged", () => {
    expect(profileFromForm(base.id, formFromProfile(base))).toEqual(base);
  });

  it("fills a profile without focus limit, animation or appearance", () => {
    const bare = { ...base, focus_limit: undefined, appearance: null, animation: undefined } as unknown as Profile;
    const form = formFromProfile(bare);
    expect(form.focus_limit).toBe(1);
    expect(form.appearance).toBe("none");
    expect(profileFromForm("p1", form)).toEqual({
      ...base,
      focus_limit: 1,
      appearance: null,
      animation: { enabled: true, duration_ms: 180 },
    });
  });

  it("keeps the duration when the animation is switched, 180 when there was none", () => {
    expect(switchAnimation({ enabled: false, duration_ms: 250 }, true)).toEqual({ enabled: true, duration_ms: 250 });
    expect(switchAnimation(null, false)).toEqual({ enabled: false, duration_ms: 180 });
  });

  it("names only the eye-care template", () => {
    const t = (key: string) => `<${key}>`;
    expect(templateName("eye_care", t)).toBe("<profiles.template.eyeCare>");
    expect(templateName("standard", t)).toBeNull();
  });
});
