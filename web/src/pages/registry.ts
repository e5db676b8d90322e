import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import {
  Command,
  Info,
  LayoutGrid,
  Monitor,
  Palette,
  Rocket,
  Settings,
  ShieldAlert,
  Zap,
  type LucideIcon,
} from "lucide-react";
// Each page is its own script, loaded when it is first shown: at start the
// web process runs only the shell and the first page, not all nine.
const AboutPage = lazy(() => import("./AboutPage"));
const AppearancePage = lazy(() => import("./AppearancePage"));
const AutomationPage = lazy(() => import("./AutomationPage"));
const DisplaysPage = lazy(() => import("./DisplaysPage"));
const GeneralPage = lazy(() => import("./GeneralPage"));
const GuidePage = lazy(() => import("./GuidePage"));
const HotkeysPage = lazy(() => import("./HotkeysPage"));
const ProfilesPage = lazy(() => import("./ProfilesPage"));
const RulesPage = lazy(() => import("./RulesPage"));

import type { PageId } from "./ids";

export type { PageId };

/** What the shell hands every page: a way to show another page. */
export interface PageProps {
  navigate: (page: PageId) => void;
}

export interface PageEntry {
  id: PageId;
  icon: LucideIcon;
  component: LazyExoticComponent<ComponentType<PageProps>>;
}

export interface PageGroup {
  id: "start" | "prefs" | "rules" | "other";
  pages: PageEntry[];
}

/** The sidebar's groups and items, top to bottom. */
export const PAGE_GROUPS: PageGroup[] = [
  { id: "start", pages: [{ id: "guide", icon: Rocket, component: GuidePage }] },
  {
    id: "prefs",
    pages: [
      { id: "general", icon: Settings, component: GeneralPage },
      { id: "appearance", icon: Palette, component: AppearancePage },
      { id: "hotkeys", icon: Command, component: HotkeysPage },
      { id: "automation", icon: Zap, component: AutomationPage },
    ],
  },
  {
    id: "rules",
    pages: [
      { id: "profiles", icon: LayoutGrid, component: ProfilesPage },
      { id: "displays", icon: Monitor, component: DisplaysPage },
      { id: "rules", icon: ShieldAlert, component: RulesPage },
    ],
  },
  { id: "other", pages: [{ id: "about", icon: Info, component: AboutPage }] },
];

export const PAGES: PageEntry[] = PAGE_GROUPS.flatMap((g) => g.pages);
