import { useTranslation } from "react-i18next";
import { EnabledSwitch } from "../components/EnabledSwitch";
import type { TextKey } from "../i18n/locales/en";
import { PAGE_GROUPS, type PageId } from "../pages/registry";
import { useAppState } from "../state/AppState";
import { dimStatus, statusLabelKey } from "./status";

function SidebarFooter() {
  const { t } = useTranslation();
  const { state } = useAppState();
  const status = dimStatus(state);

  return (
    <div className="tm-sidebar-footer">
      <div className="tm-sidebar-toggle-status">
        <span className={`tm-status-dot ${status}`} data-status={status} />
        <span className="tm-sidebar-toggle-label" data-testid="status-label">
          {t(statusLabelKey(state))}
        </span>
      </div>
      <EnabledSwitch size="small" label={t("header.enable")} />
    </div>
  );
}

export function Sidebar({ current, onSelect }: { current: PageId; onSelect: (page: PageId) => void }) {
  const { t } = useTranslation();
  return (
    <aside className="tm-sidebar">
      <div className="tm-sidebar-brand">
        <img className="tm-sidebar-logo" src="/icon-192x192.png" alt="" draggable={false} />
        <div className="tm-sidebar-brand-text">
          <div className="tm-sidebar-name">{t("app.name")}</div>
          <div className="tm-sidebar-tagline">{t("app.tagline")}</div>
        </div>
      </div>
      <nav className="tm-sidebar-nav">
        {PAGE_GROUPS.map((group) => (
          <div className="tm-nav-group" key={group.id}>
            <div className="tm-nav-group-label">{t(`nav.group.${group.id}` as TextKey)}</div>
            {group.pages.map(({ id, icon: Icon }) => (
              <button
                type="button"
                key={id}
                data-page={id}
                className={id === current ? "tm-nav-item active" : "tm-nav-item"}
                aria-current={id === current ? "page" : undefined}
                onClick={() => onSelect(id)}
              >
                <Icon size={16} strokeWidth={1.8} />
                <span>{t(`nav.${id}` as TextKey)}</span>
              </button>
            ))}
          </div>
        ))}
      </nav>
      <SidebarFooter />
    </aside>
  );
}
