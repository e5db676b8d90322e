import { App as KitApp, Select } from "antd";
import { Power, SlidersHorizontal } from "lucide-react";
import { useTranslation } from "react-i18next";
import { setAnalyticsEnabled } from "../api/commands";
import { updateGeneral } from "../api/configOps";
import type { GeneralConfig, NoFocusStrategy, RevealModifier } from "../api/types";
import AxPermissionBanner from "../components/AxPermissionBanner";
import { Row, Section, SwitchRow } from "../components/Card";
import i18n, { currentLanguage, setLanguage } from "../i18n";
import { LANGUAGES, LANGUAGE_LABELS, type Language } from "../i18n/languages";
import type { TextKey } from "../i18n/locales/en";
import { useAnalytics } from "../state/analytics";
import { useAppState } from "../state/AppState";
import { useThemeStore } from "../state/themeStore";
import { THEME_IDS, themeSwatches, type ThemeId } from "../theme/themes";
import { revealModifierOptions, shownRevealModifier } from "./logic/general";
import { isMac } from "./logic/platform";
import type { PageProps } from "./registry";

const NO_FOCUS: [NoFocusStrategy, TextKey][] = [
  ["KeepLastWindow", "general.noFocus.keepLast"],
  ["Pause", "general.noFocus.pause"],
  ["DimAll", "general.noFocus.dimAll"],
];

function ThemeSquares({ id }: { id: ThemeId }) {
  const { accent, surface } = themeSwatches(id);
  return (
    <span className="tm-theme-squares">
      <span className="tm-theme-square" style={{ background: accent }} />
      <span className="tm-theme-square" style={{ background: surface }} />
    </span>
  );
}

export default function GeneralPage(_props: PageProps) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const { config, applyOp } = useAppState();
  const analytics = useAnalytics((s) => s.enabled);
  const uiTheme = useThemeStore((s) => s.uiTheme);
  const setUiTheme = useThemeStore((s) => s.setUiTheme);
  if (!config) return null;
  const general = config.general;
  const mac = isMac();

  // The answer speaks the page's language when it comes: a language just
  // picked is already in force, whatever this render's `t` was made for.
  const edit = (patch: Partial<GeneralConfig>) =>
    void applyOp(updateGeneral(patch)).then((outcome) => {
      if (outcome) message.success(i18n.t("common.success.saved"));
    });

  const changeLanguage = async (language: Language) => {
    await setLanguage(language);
    edit({ language });
  };

  const changeAnalytics = async (enabled: boolean) => {
    // A failure is left to the global rejection handler; the flag keeps its value.
    await setAnalyticsEnabled(enabled);
    useAnalytics.getState().setEnabled(enabled);
  };

  const themeId = THEME_IDS.includes(uiTheme.theme as ThemeId) ? (uiTheme.theme as ThemeId) : THEME_IDS[0];

  return (
    <div className="tm-page" data-page="general">
      <div className="tm-page-title">{t("general.title")}</div>
      <div className="tm-page-note">{t("general.desc")}</div>
      <AxPermissionBanner />

      <Section title={t("general.section.system")} icon={<Power size={16} />}>
        <SwitchRow
          label={t("general.autostart")}
          sub={t("general.autostart.desc")}
          checked={general.autostart}
          onChange={(autostart) => edit({ autostart })}
        />
        <SwitchRow
          label={t("general.analytics")}
          sub={t("general.analytics.desc")}
          checked={analytics}
          onChange={(enabled) => void changeAnalytics(enabled)}
        />
        <SwitchRow
          label={t("general.startMinimized")}
          sub={t("general.startMinimized.desc")}
          checked={general.start_minimized ?? false}
          onChange={(start_minimized) => edit({ start_minimized })}
        />
        <Row label={t("general.language")} sub={t("general.language.desc")}>
          <Select<Language>
            data-testid="language-select"
            style={{ width: 180 }}
            value={currentLanguage()}
            options={LANGUAGES.map((lng) => ({ value: lng, label: LANGUAGE_LABELS[lng] }))}
            onChange={(lng) => void changeLanguage(lng)}
          />
        </Row>
        <Row label={t("general.uiTheme")} sub={t("general.uiTheme.desc")}>
          <ThemeSquares id={themeId} />
          <Select<ThemeId>
            data-testid="theme-select"
            style={{ width: 180 }}
            value={themeId}
            options={THEME_IDS.map((id) => ({ value: id, label: t(`general.theme.${id}` as TextKey) }))}
            onChange={(theme) => setUiTheme({ ...uiTheme, theme })}
          />
        </Row>
      </Section>

      <Section title={t("general.section.behavior")} icon={<SlidersHorizontal size={16} />}>
        <SwitchRow
          label={t("general.pauseOnSystemView")}
          sub={t("general.pauseOnSystemView.desc")}
          checked={general.pause_on_system_view ?? true}
          onChange={(pause_on_system_view) => edit({ pause_on_system_view })}
        />
        <Row label={t("general.noFocus")} sub={t("general.noFocus.desc")}>
          <Select<NoFocusStrategy>
            style={{ width: 220 }}
            value={general.no_focus_strategy}
            options={NO_FOCUS.map(([value, key]) => ({ value, label: t(key) }))}
            onChange={(no_focus_strategy) => edit({ no_focus_strategy })}
          />
        </Row>
        <Row label={t("general.revealModifier")} sub={t("general.revealModifier.desc")}>
          <Select<RevealModifier>
            style={{ width: 180 }}
            value={shownRevealModifier(general, mac)}
            options={revealModifierOptions(mac).map(({ value, key }) => ({ value, label: key ? t(key) : value }))}
            onChange={(reveal_modifier) => edit({ reveal_modifier })}
          />
        </Row>
      </Section>
    </div>
  );
}
