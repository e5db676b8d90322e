import { Switch } from "antd";
import { useState } from "react";
import { setEnabled } from "../api/commands";
import { useAppState } from "../state/AppState";

/**
 * The switch that turns dimming on and off: it shows the engine's state,
 * waits while the command and the state's refresh run, and stays off until
 * the first state came. A failure is left to the global rejection handler.
 */
export function EnabledSwitch({ label, size }: { label: string; size?: "small" }) {
  const { state, refresh } = useAppState();
  const [busy, setBusy] = useState(false);
  const flip = async (next: boolean) => {
    setBusy(true);
    try {
      await setEnabled(next);
      await refresh();
    } finally {
      setBusy(false);
    }
  };
  return (
    <Switch
      size={size}
      aria-label={label}
      checked={state?.enabled === true}
      loading={busy || state === null}
      disabled={state === null}
      onChange={(next) => void flip(next)}
    />
  );
}
