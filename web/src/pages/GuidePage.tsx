import { Button, Switch, Tag } from "antd";
import { Rocket } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { setEnabled } from "../api/commands";
import { Row, Section } from "../components/Card";
import { useAppState } from "../state/AppState";
import { askForAccess, openAccessibilitySettings } from "../wizard/accessibility";
import { useAccessibilityStatus } from "../wizard/useAccessibilityStatus";
import { guideSteps, type GuideStep } from "./logic/guide";
import type { PageProps } from "./registry";

export default function GuidePage({ navigate }: PageProps) {
  const { t } = useTranslation();
  const { state, refresh } = useAppState();
  const ax = useAccessibilityStatus();
  const [busy, setBusy] = useState(false);

  const flip = async (next: boolean) => {
    setBusy(true);
    try {
      // A failure is left to the global rejection handler, as the sidebar's switch does.
      await setEnabled(next);
      await refresh();
    } finally {
      setBusy(false);
    }
  };

  const control = (step: GuideStep) => {
    switch (step) {
      case "ax":
        return ax ? (
          <Tag color="success">{t("guide.ax.granted")}</Tag>
        ) : (
          <>
            <Tag color="warning">{t("guide.ax.missing")}</Tag>
            <Button size="small" type="primary" onClick={askForAccess}>
              {t("general.ax.grant")}
            </Button>
            <Button size="small" onClick={openAccessibilitySettings}>
              {t("general.ax.openSettings")}
            </Button>
          </>
        );
      case "enable":
        return (
          <Switch
            aria-label={t("guide.step.enable")}
            checked={state?.enabled === true}
            loading={busy || state === null}
            disabled={state === null}
            onChange={(next) => void flip(next)}
          />
        );
      case "appearance":
        return (
          <Button size="small" onClick={() => navigate("appearance")}>
            {t("guide.action.open")}
          </Button>
        );
      case "hotkeys":
        return (
          <Button size="small" onClick={() => navigate("hotkeys")}>
            {t("guide.action.open")}
          </Button>
        );
    }
  };

  return (
    <div className="tm-page" data-page="guide">
      <div className="tm-page-title">{t("guide.title")}</div>
      <div className="tm-page-note">{t("guide.desc")}</div>
      <Section title={t("guide.section")} icon={<Rocket size={16} />}>
        {guideSteps(ax).map(({ step, number, label, desc }) => (
          <Row key={step} label={`${number}. ${t(label)}`} sub={t(desc)}>
            {control(step)}
          </Row>
        ))}
      </Section>
    </div>
  );
}
