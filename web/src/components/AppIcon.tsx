import { Spin } from "antd";
import { useCallback, useSyncExternalStore } from "react";
import { NO_ICON, iconLoader, type IconLoader } from "./iconLoader";

/** The font size of an icon's fallback letter. */
export const avatarFontSize = (size: number) => Math.max(9, Math.round(size * 0.62));

/** An application's icon: the image, a spinner while unknown, else its first letter. */
export function AppIcon({
  name,
  size = 16,
  loader = iconLoader,
}: {
  name: string;
  size?: number;
  loader?: IconLoader;
}) {
  const subscribe = useCallback((onChange: () => void) => loader.subscribe(name, onChange), [loader, name]);
  const entry = useSyncExternalStore(subscribe, () => loader.get(name));
  const box = { width: size, height: size, fontSize: avatarFontSize(size) };
  if (typeof entry === "string")
    return <img className="tm-app-icon" src={entry} alt="" draggable={false} style={box} data-testid="app-icon" />;
  if (entry === NO_ICON)
    return (
      <span className="tm-app-icon tm-app-avatar" style={box} data-testid="app-avatar">
        {name.charAt(0).toUpperCase()}
      </span>
    );
  return (
    <span className="tm-app-icon" style={box} data-testid="app-icon-loading">
      <Spin size="small" />
    </span>
  );
}
