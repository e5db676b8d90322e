import { Tag, theme } from "antd";
import type { ReactNode } from "react";

export type ThemeTagTone = "primary" | "success" | "warning";

/** A tag in one of the theme's tones: text, background and border of that colour. */
export function ThemeTag({ tone = "primary", children }: { tone?: ThemeTagTone; children: ReactNode }) {
  const { token } = theme.useToken();
  const colours = {
    primary: [token.colorPrimaryText, token.colorPrimaryBg, token.colorPrimaryBorder],
    success: [token.colorSuccessText, token.colorSuccessBg, token.colorSuccessBorder],
    warning: [token.colorWarningText, token.colorWarningBg, token.colorWarningBorder],
  }[tone];
  return (
    <Tag style={{ color: colours[0], background: colours[1], borderColor: colours[2], marginInlineEnd: 0 }}>
      {children}
    </Tag>
  );
}

export default ThemeTag;
