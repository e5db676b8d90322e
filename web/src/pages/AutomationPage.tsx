import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function AutomationPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="automation">
      <div className="tm-page-title">{t("automation.title")}</div>
      <div className="tm-page-note">{t("automation.desc")}</div>
    </div>
  );
}
