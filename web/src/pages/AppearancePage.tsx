import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function AppearancePage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="appearance">
      <div className="tm-page-title">{t("appearance.title")}</div>
      <div className="tm-page-note">{t("appearance.note")}</div>
    </div>
  );
}
