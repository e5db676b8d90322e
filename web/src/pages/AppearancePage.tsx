import { App as KitApp, InputNumber, Segmented, Slider, Tag, Button } from "antd";
import { ChevronRight, LayoutGrid, Palette } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { setIntensity } from "../api/commands";
import { DEFAULT_ANIMATION, updateGeneral, updateProfile } from "../api/configOps";
import type { FocusMode, Profile } from "../api/types";
import { ColorSwatches, Row, Section, SwitchRow } from "../components/Card";
import { activeProfile, useAppState } from "../state/AppState";
import { createLiveIntensity } from "./logic/liveIntensity";
import type { PageProps } from "./registry";

export default function AppearancePage({ navigate }: PageProps) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const { state, config, applyOp } = useAppState();
  const profile = activeProfile(config);
  const [local, setLocal] = useState<number | null>(null);

  const editProfile = (patch: Partial<Omit<Profile, "id">>) => {
    if (!profile) return;
    void applyOp(updateProfile(profile.id, patch)).then((outcome) => {
      if (outcome) message.success(t("common.success.saved"));
    });
  };
  const edit = useRef(editProfile);
  edit.current = editProfile;

  const live = useMemo(
    () =>
      createLiveIntensity(
        // Live sends are not awaited; a failure reaches the global rejection handler.
        (value) => void setIntensity(value),
        (value) => edit.current({ intensity: value }),
      ),
    [],
  );
  useEffect(() => () => live.dispose(), [live]);

  // The live value follows every engine snapshot that brings another
  // intensity, except while the slider is dragged: those snapshots answer
  // earlier live values and would pull the slider back.
  const engineIntensity = state?.intensity;
  useEffect(() => {
    if (engineIntensity !== undefined && !live.dragging()) setLocal(engineIntensity);
  }, [engineIntensity, live]);

  if (!config || !state || !profile) return null;
  const intensity = local ?? state.intensity;
  const animation = profile.animation ?? DEFAULT_ANIMATION;

  return (
    <div className="tm-page" data-page="appearance">
      <div className="tm-page-title">{t("appearance.title")}</div>
      <div className="tm-page-note">{`${t("appearance.note")} — ${profile.name}`}</div>

      <Section title={t("nav.appearance")} icon={<Palette size={16} />}>
        <Row label={t("appearance.intensity")} sub={t("appearance.intensity.desc")}>
          <div className="tm-inline">
            <div data-testid="intensity-slider" style={{ width: 260 }}>
              <Slider
                min={0}
                max={100}
                value={intensity}
                tooltip={{ formatter: (v) => `${v}%` }}
                onChange={(v: number) => {
                  setLocal(v);
                  live.move(v);
                }}
                onChangeComplete={(v: number) => live.release(v)}
              />
            </div>
            <span className="tm-value" data-testid="intensity-value">{`${intensity}%`}</span>
          </div>
        </Row>
        <Row label={t("appearance.color")} sub={t("appearance.color.desc")}>
          <ColorSwatches value={profile.color} onChange={(color) => editProfile({ color })} />
        </Row>
        <SwitchRow
          label={t("appearance.animation")}
          sub={t("appearance.animation.desc")}
          checked={animation.enabled}
          onChange={(enabled) => editProfile({ animation: { ...animation, enabled } })}
        />
        <Row label={t("appearance.focusMode")} sub={t("appearance.focusMode.desc")}>
          <Segmented<FocusMode>
            value={profile.focus_mode}
            options={[
              { value: "SingleWindow", label: t("appearance.focusMode.single") },
              { value: "WholeApp", label: t("appearance.focusMode.wholeApp") },
            ]}
            onChange={(focus_mode) => editProfile({ focus_mode })}
          />
        </Row>
        <Row label={t("profiles.focusLimit")} sub={t("profiles.focusLimit.desc")}>
          <InputNumber
            aria-label={t("profiles.focusLimit")}
            min={1}
            max={8}
            precision={0}
            value={profile.focus_limit ?? 1}
            onChange={(v) => editProfile({ focus_limit: typeof v === "number" ? v : 1 })}
          />
        </Row>
      </Section>

      <Section title={t("appearance.followSystem.section")} icon={<Palette size={16} />}>
        <SwitchRow
          label={t("appearance.followSystem")}
          sub={t("appearance.followSystem.desc")}
          checked={config.general.follow_system_appearance ?? false}
          onChange={(follow_system_appearance) =>
            void applyOp(updateGeneral({ follow_system_appearance })).then((outcome) => {
              if (outcome) message.success(t("common.success.saved"));
            })
          }
        />
      </Section>

      <Section title={t("appearance.manageProfiles.section")} icon={<LayoutGrid size={16} />}>
        <Row
          label={
            <span>
              {profile.name} <Tag color="processing">{t("profiles.active")}</Tag>
            </span>
          }
          sub={t("appearance.manageProfiles.desc")}
        >
          <Button size="small" onClick={() => navigate("profiles")}>
            {t("appearance.manageProfiles")}
            <ChevronRight size={14} />
          </Button>
        </Row>
      </Section>
    </div>
  );
}
