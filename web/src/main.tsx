import { App as KitApp, ConfigProvider } from "antd";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { installDispatcher, listen } from "./bridge";
import { HOST_EVENTS, setWindowTitle } from "./api/host";
import App from "./App";
import { installConsoleMirror, originalConsole } from "./boot/consoleMirror";
import { installErrorCapture } from "./boot/errorCapture";
import i18n, { beforeLanguage, currentLanguage, onLanguage, setLanguage } from "./i18n";
import { applyDateLocale, kitLocale, loadKitLocale } from "./i18n/kitLocale";
import { useThemeStore } from "./state/themeStore";
import { kitThemeConfig } from "./theme/themes";
import "./styles.css";

// Start sequence while the scripts load: console mirror, error handlers, the
// host's event dispatcher, then the texts in the browser language.
installConsoleMirror();
installErrorCapture();
installDispatcher();

// Native log records shown in the browser console, never mirrored back.
listen(HOST_EVENTS.logRecord, (payload) => {
  const { level, message } = (payload ?? {}) as { level?: number; message?: string };
  const write =
    (level ?? 3) >= 5 ? originalConsole.error : (level ?? 3) === 4 ? originalConsole.warn : originalConsole.info;
  write(String(message ?? ""));
});

beforeLanguage(loadKitLocale);
onLanguage((lng) => {
  document.documentElement.lang = lng;
  applyDateLocale(lng);
  const title = i18n.t("app.windowTitle");
  document.title = title;
  setWindowTitle(title).catch(() => console.warn("setTitle failed (browser dev?)"));
});
void setLanguage(navigator.language || "en");

function Providers() {
  const uiTheme = useThemeStore((s) => s.uiTheme);
  const [lng, setLng] = useState(currentLanguage());
  useEffect(() => onLanguage(setLng), []);
  return (
    <ConfigProvider locale={kitLocale(lng)} theme={kitThemeConfig(uiTheme.theme)}>
      <KitApp>
        <App />
      </KitApp>
    </ConfigProvider>
  );
}

createRoot(document.getElementById("root")!).render(<Providers />);
