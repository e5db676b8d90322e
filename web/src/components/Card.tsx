import { ColorPicker, Tooltip } from "antd";
import type { ReactNode } from "react";
import type { Rgb } from "../api/types";

// Section cards, rows and the colour swatch control shared by the pages.

export function Section({
  title,
  icon,
  className,
  children,
}: {
  title?: ReactNode;
  icon?: ReactNode;
  className?: string;
  children: ReactNode;
}) {
  return (
    <section className={["tm-section", className].filter(Boolean).join(" ")}>
      {title !== undefined && (
        <div className="tm-section-title">
          {icon !== undefined && <span className="tm-section-icon">{icon}</span>}
          <span>{title}</span>
        </div>
      )}
      <div className="tm-card">{children}</div>
    </section>
  );
}

export function Row({ label, sub, children }: { label: ReactNode; sub?: ReactNode; children?: ReactNode }) {
  return (
    <div className="tm-row">
      <div className="tm-row-label tm-row-fill">
        <div>{label}</div>
        {sub !== undefined && <div className="tm-row-sub">{sub}</div>}
      </div>
      {children !== undefined && <div className="tm-row-control">{children}</div>}
    </div>
  );
}

export const COLOR_PRESETS: Rgb[] = [
  [0, 0, 0],
  [12, 20, 40],
  [40, 24, 8],
  [8, 32, 24],
  [32, 8, 32],
];

export const rgbText = ([r, g, b]: Rgb) => `rgb(${r},${g},${b})`;
const sameRgb = (a: Rgb, b: Rgb) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

export function ColorSwatches({ value, onChange }: { value?: Rgb | null; onChange: (rgb: Rgb) => void }) {
  const current: Rgb = value ?? [0, 0, 0];
  const isPreset = COLOR_PRESETS.some((p) => sameRgb(p, current));
  return (
    <div className="tm-swatch-row">
      {COLOR_PRESETS.map((preset) => (
        <Tooltip key={rgbText(preset)} title={rgbText(preset)} mouseEnterDelay={0.5}>
          <button
            type="button"
            aria-label={rgbText(preset)}
            className={sameRgb(preset, current) ? "tm-swatch selected" : "tm-swatch"}
            style={{ background: rgbText(preset) }}
            onClick={() => onChange(preset)}
          />
        </Tooltip>
      ))}
      <Tooltip title={isPreset ? undefined : rgbText(current)}>
        <span>
          <ColorPicker
            size="small"
            value={rgbText(current)}
            onChangeComplete={(c) => {
              const { r, g, b } = c.toRgb();
              onChange([Math.round(r), Math.round(g), Math.round(b)]);
            }}
          />
        </span>
      </Tooltip>
    </div>
  );
}
