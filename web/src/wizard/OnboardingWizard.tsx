import { Button, Modal } from "antd";
import { useTranslation } from "react-i18next";
import { AX_SKIP_KEY } from "./decision";

/** The accessibility onboarding shown over the window at start. */
export default function OnboardingWizard({ onComplete }: { onComplete: () => void }) {
  const { t } = useTranslation();
  const skip = () => {
    try {
      window.localStorage.setItem(AX_SKIP_KEY, "1");
    } catch {
      // a storage failure is ignored
    }
    onComplete();
  };
  return (
    <Modal open width={420} centered closable={false} maskClosable={false} keyboard={false} footer={null}>
      <div className="tm-wizard" data-testid="onboarding-wizard">
        <h3>{t("wizard.welcome.title")}</h3>
        <p>{t("wizard.welcome.desc")}</p>
        <Button onClick={skip}>{t("wizard.perm.skip")}</Button>
      </div>
    </Modal>
  );
}
