import { Button, Popconfirm, Tooltip, type ButtonProps } from "antd";
import { Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

// The small borderless buttons at the end of a list row.

/**
 * A button that shows only its icon; `label` names it for assistive
 * technology and is its tooltip unless `tip` says otherwise. Other button
 * attributes (onClick, disabled, data-*) go to the button.
 */
export function IconButton({
  label,
  tip,
  icon,
  ...rest
}: { label: string; tip?: ReactNode; icon: ReactNode } & Omit<ButtonProps, "type" | "size" | "icon">) {
  return (
    <Tooltip title={tip ?? label}>
      <Button {...rest} type="text" size="small" aria-label={label} icon={icon} />
    </Tooltip>
  );
}

/** The row's delete button: it asks `confirm` first and deletes with `onConfirm`. */
export function DeleteButton({ confirm, onConfirm }: { confirm: ReactNode; onConfirm: () => void }) {
  const { t } = useTranslation();
  return (
    <Popconfirm
      title={confirm}
      okText={t("common.delete")}
      okButtonProps={{ danger: true }}
      cancelText={t("common.cancel")}
      onConfirm={onConfirm}
    >
      <Button type="text" size="small" danger aria-label={t("common.delete")} icon={<Trash2 size={14} />} />
    </Popconfirm>
  );
}
