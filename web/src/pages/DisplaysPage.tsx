import { App as KitApp, Button, Popconfirm, Select, Slider, Switch, Tag } from "antd";
import { Monitor } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { ops, updateDisplay } from "../api/configOps";
import type { DisplayConfig, DisplayInfo, DisplayMode } from "../api/types";
import { Row, Section, SwitchRow } from "../components/Card";
import { useAppState } from "../state/AppState";
import {
  FOLLOW,
  MODE_VALUES,
  OVERRIDE_START_INTENSITY,
  fromFollow,
  pixelSize,
  storedDisplay,
  toFollow,
} from "./logic/displays";
import type { PageProps } from "./registry";

function OverrideSlider({
  value,
  disabled,
  onRelease,
}: {
  value: number;
  disabled: boolean;
  onRelease: (v: number) => void;
}) {
  const [local, setLocal] = useState(value);
  useEffect(() => setLocal(value), [value]);
  return (
    <>
      <Slider
        style={{ width: 140 }}
        data-testid="override-slider"
        min={0}
        max={100}
        disabled={disabled}
        value={local}
        tooltip={{ formatter: (v) => `${v}%` }}
        onChange={(v: number) => setLocal(v)}
        onChangeComplete={(v: number) => onRelease(v)}
      />
      <span className="tm-value">{`${local}%`}</span>
    </>
  );
}

function DisplayCard({ info, navigate }: { info: DisplayInfo; navigate: PageProps["navigate"] }) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const { config, applyOp } = useAppState();
  if (!config) return null;
  const stored = storedDisplay(config.displays, info.id);
  const off = !stored.enabled;

  const edit = (patch: Partial<Omit<DisplayConfig, "display_id">>) =>
    void applyOp(updateDisplay(info.id, patch)).then((outcome) => {
      if (outcome) message.success(t("common.success.saved"));
    });
  const reset = () =>
    void applyOp(ops.resetDisplay(info.id)).then((outcome) => {
      if (outcome) message.success(t("common.success.reset"));
    });

  const title = (
    <span className="tm-inline" style={{ gap: 8 }}>
      <span>{info.name ?? `${t("displays.title")} ${info.id}`}</span>
      {info.is_primary && <Tag color="processing">{t("displays.primary")}</Tag>}
    </span>
  );

  return (
    <section className="tm-section" data-display={info.id}>
      <div className="tm-card">
        <div className="tm-display-head">
          {title}
          <span className="tm-display-size" data-testid="display-size">
            {pixelSize(info)}
          </span>
        </div>
        <SwitchRow
          label={t("displays.enableDim")}
          sub={t("displays.enableDim.desc")}
          checked={stored.enabled}
          onChange={(enabled) => edit({ enabled })}
        />
        <Row label={t("displays.intensityOverride")} sub={t("displays.intensityOverride.desc")}>
          {stored.intensity_override !== null && (
            <OverrideSlider
              value={stored.intensity_override}
              disabled={off}
              onRelease={(intensity_override) => edit({ intensity_override })}
            />
          )}
          <Switch
            aria-label={t("displays.intensityOverride")}
            data-testid="override-switch"
            checked={stored.intensity_override !== null}
            disabled={off}
            onChange={(on) => edit({ intensity_override: on ? OVERRIDE_START_INTENSITY : null })}
          />
        </Row>
        <Row label={t("displays.modeOverride")} sub={t("displays.modeOverride.desc")}>
          <Select<DisplayMode | typeof FOLLOW>
            style={{ width: 200 }}
            disabled={off}
            value={toFollow(stored.mode_override)}
            options={MODE_VALUES.map((value) => ({
              value,
              label:
                value === FOLLOW
                  ? t("common.followGlobal")
                  : value === "PerDisplayFocus"
                    ? t("displays.mode.perDisplayFocus")
                    : t("displays.mode.dimUnfocusedOnly"),
            }))}
            onChange={(v) => edit({ mode_override: fromFollow(v) })}
          />
        </Row>
        <Row label={t("displays.bindProfile")} sub={t("displays.bindProfile.desc")}>
          <Select<string>
            style={{ width: 200 }}
            disabled={off}
            value={toFollow(stored.profile_id)}
            options={[
              { value: FOLLOW, label: t("common.followGlobal") },
              ...config.profiles.map((p) => ({ value: p.id, label: p.name })),
            ]}
            onChange={(v) => edit({ profile_id: fromFollow(v) })}
          />
          <Button type="link" size="small" onClick={() => navigate("profiles")}>
            {t("displays.manageProfiles")}
          </Button>
        </Row>
        <div className="tm-card-footer">
          <Popconfirm
            title={t("displays.resetConfirm")}
            okText={t("common.done")}
            cancelText={t("common.cancel")}
            onConfirm={reset}
          >
            <Button size="small" data-testid="display-reset">
              {t("displays.reset")}
            </Button>
          </Popconfirm>
        </div>
      </div>
    </section>
  );
}

export default function DisplaysPage({ navigate }: PageProps) {
  const { t } = useTranslation();
  const { state } = useAppState();
  const displays = state?.displays ?? [];
  return (
    <div className="tm-page" data-page="displays">
      <div className="tm-page-title">{t("displays.title")}</div>
      <div className="tm-page-note">{t("displays.desc")}</div>
      {displays.length === 0 ? (
        <Section title={t("nav.displays")} icon={<Monitor size={16} />}>
          <div className="tm-empty">{t("displays.empty")}</div>
        </Section>
      ) : (
        displays.map((info) => <DisplayCard key={info.id} info={info} navigate={navigate} />)
      )}
    </div>
  );
}
