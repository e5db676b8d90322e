import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function ProfilesPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="profiles">
      <div className="tm-page-title">{t("profiles.title")}</div>
      <div className="tm-page-note">{t("profiles.desc")}</div>
    </div>
  );
}
