import { Button, Tag } from "antd";
import { Rocket } from "lucide-react";
import { useTranslation } from "react-i18next";
import { AxAccessButtons } from "../components/AxPermissionBanner";
import { Row, Section } from "../components/Card";
import { EnabledSwitch } from "../components/EnabledSwitch";
import { useAccessibilityStatus } from "../wizard/useAccessibilityStatus";
import { guideSteps, type GuideStep } from "./logic/guide";
import type { PageProps } from "./registry";

export default function GuidePage({ navigate }: PageProps) {
  const { t } = useTranslation();
  const ax = useAccessibilityStatus();

  const control = (step: GuideStep) => {
    switch (step) {
      case "ax":
        return ax ? (
          <Tag color="success">{t("guide.ax.granted")}</Tag>
        ) : (
          <>
            <Tag color="warning">{t("guide.ax.missing")}</Tag>
            <AxAccessButtons />
          </>
        );
      case "enable":
        return <EnabledSwitch label={t("guide.step.enable")} />;
      case "appearance":
      case "hotkeys":
        return (
          <Button size="small" onClick={() => navigate(step)}>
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
