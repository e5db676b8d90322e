import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function GuidePage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="guide">
      <div className="tm-page-title">{t("guide.title")}</div>
      <div className="tm-page-note">{t("guide.desc")}</div>
    </div>
  );
}
