import { Alert, Button, Space } from "antd";
import { useTranslation } from "react-i18next";
import { askForAccess, openAccessibilitySettings } from "../wizard/accessibility";
import { useAccessibilityStatus } from "../wizard/useAccessibilityStatus";

/**
 * Asks the system for accessibility access, or opens its settings for the
 * user to grant it; `stacked` puts the two buttons one above the other.
 */
export function AxAccessButtons({ stacked = false }: { stacked?: boolean }) {
  const { t } = useTranslation();
  const buttons = (
    <>
      <Button size="small" type="primary" onClick={askForAccess}>
        {t("general.ax.grant")}
      </Button>
      <Button size="small" onClick={openAccessibilitySettings}>
        {t("general.ax.openSettings")}
      </Button>
    </>
  );
  return stacked ? (
    <Space direction="vertical" size={6}>
      {buttons}
    </Space>
  ) : (
    buttons
  );
}

/** Warns while accessibility access is known to be missing; gone at the first poll after it is granted. */
export default function AxPermissionBanner() {
  const { t } = useTranslation();
  const status = useAccessibilityStatus();
  if (status !== false) return null;
  return (
    <Alert
      type="warning"
      showIcon
      style={{ marginBottom: 16 }}
      data-testid="ax-banner"
      title={t("general.ax.title")}
      description={t("general.ax.desc")}
      action={<AxAccessButtons stacked />}
    />
  );
}
