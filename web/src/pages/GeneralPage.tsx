import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function GeneralPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="general">
      <div className="tm-page-title">{t("general.title")}</div>
      <div className="tm-page-note">{t("general.desc")}</div>
    </div>
  );
}
