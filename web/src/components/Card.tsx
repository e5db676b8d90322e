import { ColorPicker, Switch, Tooltip } from "antd";
import type { HTMLAttributes, ReactNode, Ref } from "react";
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

/**
 * One row of a section: the label with its optional sub-line on the left, the
 * controls on the right. Other attributes (data-*, a menu's event handlers)
 * and the ref go to the row itself.
 */
export function Row({
  label,
  sub,
  labelClassName,
  children,
  ref,
  ...rest
}: {
  label: ReactNode;
  sub?: ReactNode;
  labelClassName?: string;
  children?: ReactNode;
  ref?: Ref<HTMLDivElement>;
} & Omit<HTMLAttributes<HTMLDivElement>, "children">) {
  return (
    <div {...rest} ref={ref} className={["tm-row", rest.className].filter(Boolean).join(" ")}>
      <div className={["tm-row-label tm-row-fill", labelClassName].filter(Boolean).join(" ")}>
        <div>{label}</div>
        {sub !== undefined && <div className="tm-row-sub">{sub}</div>}
      </div>
      {children !== undefined && <div className="tm-row-control">{children}</div>}
    </div>
  );
}

/** A row whose control is one switch, named by the row's label. */
export function SwitchRow({
  label,
  sub,
  checked,
  onChange,
}: {
  label: string;
  sub?: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <Row label={label} sub={sub}>
      <Switch aria-label={label} checked={checked} onChange={onChange} />
    </Row>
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
