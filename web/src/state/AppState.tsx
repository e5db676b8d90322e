import { App as KitApp } from "antd";
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { listen } from "../bridge";
import { applyConfigOp, getConfig, getState } from "../api/commands";
import type { ConfigOp, OpBuilder } from "../api/configOps";
import { createOpQueue } from "./opQueue";
import { errorText } from "../api/invoke";
import type { AppConfig, EngineState, OpOutcome, Profile } from "../api/types";

export interface AppStateValue {
  /** The engine snapshot; null until first loaded. */
  state: EngineState | null;
  /** The settings snapshot; null until first loaded. */
  config: AppConfig | null;
  /**
   * Sends one settings edit. Edits run one after another; a builder is called
   * with the newest settings when its turn comes. Resolves with the outcome, or
   * null after showing the error.
   */
  applyOp: (op: ConfigOp | OpBuilder) => Promise<OpOutcome | null>;
  /** Reloads both snapshots. */
  refresh: () => Promise<void>;
}

const AppStateContext = createContext<AppStateValue | null>(null);

export function useAppState(): AppStateValue {
  const value = useContext(AppStateContext);
  if (!value) throw new Error("useAppState must be used inside AppStateProvider");
  return value;
}

/** The settings' profile named by `active_profile_id`, or null. */
export function activeProfile(config: AppConfig | null): Profile | null {
  if (!config) return null;
  return config.profiles.find((p) => p.id === config.active_profile_id) ?? null;
}

export function useActiveProfile(): Profile | null {
  return activeProfile(useAppState().config);
}

/** Settings after an engine snapshot: its active profile and profiles, the rest kept. */
export function patchConfigFromState(config: AppConfig | null, state: EngineState): AppConfig | null {
  if (!config) return null;
  return { ...config, active_profile_id: state.active_profile_id, profiles: state.profiles };
}

/** Whether two snapshots hold the same values (both are plain JSON data). */
export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (a === null || b === null || a === undefined || b === undefined) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Reports failures to the user; the shell passes the kit's toast here. */
export type ErrorReporter = (text: string) => void;

export function AppStateProvider({ children, onError }: { children: ReactNode; onError?: ErrorReporter }) {
  const { message } = KitApp.useApp();
  const report = useRef<ErrorReporter>(() => {});
  report.current = onError ?? ((text) => message.error(text));

  const [state, setStateValue] = useState<EngineState | null>(null);
  const [config, setConfigValue] = useState<AppConfig | null>(null);
  // The newest values, readable at once by queued edits.
  const latest = useRef<{ state: EngineState | null; config: AppConfig | null }>({ state: null, config: null });

  // A snapshot equal to the one held keeps the held object, so the pages are
  // not rendered again for it (the engine announces its state after every
  // command, the periodic tick included).
  const setState = useCallback((s: EngineState) => {
    if (sameValue(latest.current.state, s)) return;
    latest.current.state = s;
    setStateValue(s);
  }, []);
  const setConfig = useCallback((c: AppConfig | null) => {
    if (sameValue(latest.current.config, c)) return;
    latest.current.config = c;
    setConfigValue(c);
  }, []);

  const refresh = useCallback(async () => {
    try {
      const [s, c] = await Promise.all([getState(), getConfig()]);
      setState(s);
      setConfig(c);
    } catch (e) {
      report.current(errorText(e));
    }
  }, [setState, setConfig]);

  const applyOp = useMemo(
    () =>
      createOpQueue({
        latestConfig: () => latest.current.config,
        send: applyConfigOp,
        onOutcome: (outcome) => setConfig(outcome.config),
        onError: (e) => report.current(errorText(e)),
      }),
    [setConfig],
  );

  useEffect(() => {
    void refresh();
    const offState = listen("engine-state-changed", (payload) => {
      const s = payload as EngineState;
      setState(s);
      const patched = patchConfigFromState(latest.current.config, s);
      if (patched) setConfig(patched);
    });
    const offConfig = listen("config-changed", (payload) => setConfig(payload as AppConfig));
    return () => {
      offState();
      offConfig();
    };
  }, [refresh, setState, setConfig]);

  const value = useMemo<AppStateValue>(() => ({ state, config, applyOp, refresh }), [state, config, applyOp, refresh]);
  return <AppStateContext.Provider value={value}>{children}</AppStateContext.Provider>;
}
