import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function RulesPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="rules">
      <div className="tm-page-title">{t("rules.title")}</div>
      <div className="tm-page-note">{t("rules.desc")}</div>
    </div>
  );
}
