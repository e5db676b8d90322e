import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function AboutPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="about">
      <div className="tm-page-title">{t("about.title")}</div>
      <div className="tm-page-note">{t("about.desc")}</div>
    </div>
  );
}
