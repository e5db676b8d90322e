import { useTranslation } from "react-i18next";
import type { PageProps } from "./registry";

export default function HotkeysPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="hotkeys">
      <div className="tm-page-title">{t("hotkeys.title")}</div>
      <div className="tm-page-note">{t("hotkeys.desc")}</div>
    </div>
  );
}
