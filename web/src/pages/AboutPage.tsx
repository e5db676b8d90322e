import { App as KitApp } from "antd";
import { Copy, Info, Link, Lock, Terminal } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { APP_VERSION } from "../buildSettings";
import { Row, Section } from "../components/Card";
import { exampleLines } from "./logic/about";
import type { PageProps } from "./registry";

function CodeCard({ head, icon, lines }: { head: string; icon: ReactNode; lines: string[] }) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const copy = async (line: string) => {
    await navigator.clipboard.writeText(line);
    message.success(t("about.automation.copied"));
  };
  return (
    <div className="tm-code-card">
      <div className="tm-code-head">
        {icon}
        <span>{head}</span>
      </div>
      {lines.map((line) => (
        <button type="button" key={line} className="tm-code-line" data-line={line} onClick={() => void copy(line)}>
          <span className="tm-mono">{line}</span>
          <Copy size={12} className="tm-copy-icon" />
        </button>
      ))}
    </div>
  );
}

export default function AboutPage(_props: PageProps) {
  const { t } = useTranslation();
  return (
    <div className="tm-page" data-page="about">
      <div className="tm-page-title">{t("about.title")}</div>
      <div className="tm-page-note">{t("about.desc")}</div>

      <Section title={t("nav.about")} icon={<Info size={16} />}>
        <div className="tm-about-head">
          <div className="tm-about-name">{t("app.name")}</div>
          <div className="tm-row-sub">{t("about.tagline")}</div>
        </div>
        <Row label={t("about.version")}>
          <span className="tm-mono" data-testid="about-version">
            {APP_VERSION}
          </span>
        </Row>
      </Section>

      <Section title={t("about.privacy.title")} icon={<Lock size={16} />}>
        <div className="tm-card-pad">
          <div>{t("about.desc")}</div>
          <div className="tm-row-sub" style={{ marginTop: 6 }}>
            {t("about.privacy.desc")}
          </div>
        </div>
      </Section>

      <Section title={t("about.automation.title")} icon={<Terminal size={16} />}>
        <div className="tm-card-pad">
          <div>{t("about.automation.desc")}</div>
          <div className="tm-code-cards">
            <CodeCard
              head={t("about.automation.cliLabel")}
              icon={<Terminal size={12} />}
              lines={exampleLines(t("about.automation.cliCmds"))}
            />
            <CodeCard
              head={t("about.automation.urlLabel")}
              icon={<Link size={12} />}
              lines={exampleLines(t("about.automation.urlCmds"))}
            />
          </div>
          <div className="tm-row-sub">{t("about.automation.shortcuts")}</div>
        </div>
      </Section>
    </div>
  );
}
