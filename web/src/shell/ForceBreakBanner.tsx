import { Button } from "antd";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { skipForceBreak } from "../api/commands";
import { useAppState } from "../state/AppState";

/** Stands above the page while a forced break runs. */
export function ForceBreakBanner() {
  const { t } = useTranslation();
  const { state, refresh } = useAppState();
  const [busy, setBusy] = useState(false);
  if (!state?.force_break) return null;

  const skip = async () => {
    setBusy(true);
    try {
      await skipForceBreak();
      await refresh();
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="tm-force-break-banner" role="status">
      <span className="tm-force-break-text">{t("restBreak.banner.text")}</span>
      <Button size="small" loading={busy} onClick={() => void skip()}>
        {t("restBreak.banner.skip")}
      </Button>
    </div>
  );
}
