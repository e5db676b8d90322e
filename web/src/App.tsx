import { App as KitApp } from "antd";
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from "react";
import { listen } from "./bridge";
import { exportLogs, getAccessibilityStatus, getConfig, openSettings, systemAppearanceChanged } from "./api/commands";
import { getSystemTheme, onSystemThemeChanged, revealFile, type ThemeMode } from "./api/host";
import { errorText } from "./api/invoke";
import { failureMessage } from "./api/nativeErrors";
import { useUpdaterUi } from "./hooks/useAppUpdater";
import { checkForUpdate, updateApp } from "./hooks/updater";
import i18n, { setLanguage } from "./i18n";
import { PAGES, type PageId } from "./pages/registry";
import { ACTIVE_PAGE_KEY } from "./pages/ids";
import { ForceBreakBanner } from "./shell/ForceBreakBanner";
import { BREAK_NOTIFICATIONS, notifyBreak, type BreakEvent } from "./shell/notifications";
import { Sidebar } from "./shell/Sidebar";
import { tellUser } from "./shell/tellUser";
import { initialPage, windowDecision } from "./shell/startup";
import { track, useAnalytics } from "./state/analytics";
import { AppStateProvider, useAppState } from "./state/AppState";
import { useThemeStore } from "./state/themeStore";
import { onboardingDue, readSkipMarkFromStorage } from "./wizard/decision";

// Loaded only when the onboarding is due.
const OnboardingWizard = lazy(() => import("./wizard/OnboardingWizard"));

function readStoredPage(): string | null {
  try {
    return window.localStorage.getItem(ACTIVE_PAGE_KEY);
  } catch {
    return null;
  }
}

function storePage(page: PageId) {
  try {
    window.localStorage.setItem(ACTIVE_PAGE_KEY, page);
  } catch {
    // the page still changes
  }
}

/** Theme and language from the stored settings, without saving them back. */
async function loadLookFromSettings() {
  try {
    const config = await getConfig();
    useThemeStore.getState().loadFromSettings(config.ui_theme ?? { theme: "apple" });
    const language = config.general?.language;
    if (typeof language === "string" && language !== "") await setLanguage(language);
  } catch (e) {
    console.warn("loading theme and language failed:", e);
  }
}

/** Reports the desktop's appearance to the engine now and on every change. */
function followSystemAppearance(): () => void {
  const report = (theme: ThemeMode) => {
    systemAppearanceChanged(theme === "dark").catch(() => {});
  };
  getSystemTheme()
    .then(report)
    .catch(() => {});
  return onSystemThemeChanged(report);
}

/** Listeners for the tray's events and the break notifications. */
function useAppEvents() {
  const { message } = KitApp.useApp();
  const ui = useUpdaterUi();

  useEffect(() => {
    const t = i18n.t.bind(i18n);
    const offs = [
      // The tray's answers reach the user in the window when it is shown, else
      // as a system notification (tellUser).
      listen("tray:export-logs", async () => {
        let path: string;
        try {
          path = await exportLogs();
        } catch (e) {
          console.warn("export logs failed:", e);
          await tellUser(message, "error", t("tray.exportLogs.failed", { error: errorText(e) }));
          return;
        }
        await tellUser(message, "success", t("tray.exportLogs.success", { path }));
        // The archive is made; without a file manager only the log says so.
        revealFile(path).catch((e) => console.warn("revealing the log archive failed:", e));
      }),
      listen("tray:check-updates", async () => {
        const result = await checkForUpdate();
        if ("error" in result) {
          await tellUser(message, "error", t("tray.checkUpdates.failed", { error: failureMessage(result.error) }));
        } else if (result.update) {
          // An update is offered in the window, with its notes.
          openSettings().catch(() => {});
          await updateApp(ui, result.update);
        } else {
          await tellUser(message, "info", t("tray.checkUpdates.upToDate"));
        }
      }),
      ...(Object.keys(BREAK_NOTIFICATIONS) as BreakEvent[]).map((event) =>
        listen(event, (payload) => void notifyBreak(event, payload)),
      ),
      followSystemAppearance(),
    ];
    return () => offs.forEach((off) => off());
  }, [message, ui]);
}

/**
 * The page follows a language stored from elsewhere (an imported settings
 * file), as the tray does; the first settings' language is applied at start
 * (loadLookFromSettings), and an empty one leaves the page as it is.
 */
function useStoredLanguage(language: string | undefined) {
  const seen = useRef<string | undefined>(undefined);
  useEffect(() => {
    const previous = seen.current;
    seen.current = language;
    if (previous === undefined || !language || language === previous) return;
    setLanguage(language).catch((e) => console.warn("switching to the stored language failed:", e));
  }, [language]);
}

function Shell() {
  const { config } = useAppState();
  useStoredLanguage(config?.general?.language);
  const [page, setPage] = useState<PageId>(() => initialPage(readStoredPage()));
  const [onboarding, setOnboarding] = useState<boolean | null>(null);
  const [wizardOpen, setWizardOpen] = useState(false);
  const decided = useRef(false);

  useEffect(() => {
    track("page_view", { page });
    getAccessibilityStatus()
      .then((status) => onboardingDue(status, readSkipMarkFromStorage))
      .catch(() => false)
      .then((due) => {
        setOnboarding(due);
        setWizardOpen(due);
      });
    // Runs once: the first page's view and the one onboarding decision.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (decided.current) return;
    const decision = windowDecision(onboarding, config);
    if (decision === "wait") return;
    decided.current = true;
    if (decision === "show") openSettings().catch(() => {});
  }, [onboarding, config]);

  const navigate = useCallback((next: PageId) => {
    setPage(next);
    storePage(next);
    track("page_view", { page: next });
  }, []);

  const Page = PAGES.find((p) => p.id === page)!.component;
  return (
    <div className="tm-shell">
      <Sidebar current={page} onSelect={navigate} />
      <main className="tm-content">
        <div className="tm-content-inner">
          <ForceBreakBanner />
          <Suspense fallback={null}>
            <Page navigate={navigate} />
          </Suspense>
        </div>
      </main>
      {wizardOpen && (
        <Suspense fallback={null}>
          <OnboardingWizard onComplete={() => setWizardOpen(false)} />
        </Suspense>
      )}
    </div>
  );
}

/** The root component: start-up loads, app events, shared state and the shell. */
export default function App() {
  useAppEvents();
  useEffect(() => {
    void loadLookFromSettings();
    void useAnalytics.getState().load();
  }, []);
  return (
    <AppStateProvider>
      <Shell />
    </AppStateProvider>
  );
}
