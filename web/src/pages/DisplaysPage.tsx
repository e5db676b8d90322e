import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function DisplaysPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="displays">
      <div className="tm-page-title">{t("displays.title")}</div>
      <div className="tm-page-note">{t("displays.desc")}</div>
    </div>
  );
}
