import { Button, Modal, Typography } from "antd";
import { CheckCircle2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { getAccessibilityStatus } from "../api/commands";
import { askForAccess, waitForAccess } from "./accessibility";
import { storeSkipMark } from "./decision";

type Step = "welcome" | "permission";

/** The accessibility onboarding shown over the window at start: welcome, then the permission step. */
export default function OnboardingWizard({ onComplete }: { onComplete: () => void }) {
  const { t } = useTranslation();
  const [step, setStep] = useState<Step>("welcome");
  const [granted, setGranted] = useState(false);
  const complete = useRef(onComplete);
  complete.current = onComplete;

  // The wait for access exists only while the permission step is open.
  useEffect(() => {
    if (step !== "permission") return;
    return waitForAccess(
      getAccessibilityStatus,
      () => setGranted(true),
      () => complete.current(),
    );
  }, [step]);

  const skip = () => {
    storeSkipMark();
    onComplete();
  };

  return (
    <Modal open width={420} centered closable={false} maskClosable={false} keyboard={false} footer={null}>
      <div className="tm-wizard" data-testid="onboarding-wizard" data-step={step}>
        {step === "welcome" ? (
          <>
            <Typography.Title level={4}>{t("wizard.welcome.title")}</Typography.Title>
            <Typography.Paragraph type="secondary">{t("wizard.welcome.desc")}</Typography.Paragraph>
            <div className="tm-wizard-demo" aria-hidden>
              <div className="tm-wizard-demo-window">{t("wizard.welcome.demo")}</div>
            </div>
            <div className="tm-wizard-actions">
              <Button onClick={skip}>{t("wizard.perm.skip")}</Button>
              <Button type="primary" onClick={() => setStep("permission")}>
                {t("wizard.next")}
              </Button>
            </div>
          </>
        ) : (
          <>
            <Typography.Title level={4}>{t("wizard.perm.title")}</Typography.Title>
            <Typography.Paragraph type="secondary">{t("wizard.perm.desc")}</Typography.Paragraph>
            {granted ? (
              <Typography.Text type="success" data-testid="wizard-granted">
                <span className="tm-inline" style={{ gap: 6 }}>
                  <CheckCircle2 size={16} />
                  {t("common.done")}
                </span>
              </Typography.Text>
            ) : (
              <>
                <div className="tm-inline">
                  <Button type="primary" onClick={askForAccess}>
                    {t("wizard.perm.grant")}
                  </Button>
                  <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                    {t("wizard.perm.waiting")}
                  </Typography.Text>
                </div>
                <div className="tm-inline" style={{ marginTop: 16, gap: 4 }}>
                  <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                    {t("wizard.perm.skipNote")}
                  </Typography.Text>
                  <Button type="text" size="small" onClick={skip}>
                    {t("wizard.perm.skip")}
                  </Button>
                </div>
              </>
            )}
          </>
        )}
      </div>
    </Modal>
  );
}
