import { App as KitApp, Button, Popconfirm, Switch, Tag } from "antd";
import { Keyboard } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { ops, updateHotkey } from "../api/configOps";
import type { HotkeyAction } from "../api/types";
import { Row, Section } from "../components/Card";
import { useAppState } from "../state/AppState";
import { HOTKEY_ROWS, bindingOf, effectiveRevealModifier, recordKey, recordedBinding } from "./logic/hotkeys";
import { isMac } from "./logic/platform";
import type { PageProps } from "./registry";

export default function HotkeysPage(_props: PageProps) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const { config, applyOp } = useAppState();
  const [recording, setRecording] = useState<HotkeyAction | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const mac = isMac();

  // While an action is recorded every key press goes here first and nowhere else.
  useEffect(() => {
    if (recording === null) return;
    const onKey = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopPropagation();
      if (e.key === "Escape") {
        setRecording(null);
        return;
      }
      if (savingRef.current) return;
      const recorded = recordKey(e);
      if (recorded.kind === "needsModifier") {
        message.warning({ content: t("hotkeys.needsModifier"), key: "hotkeys-needs-modifier" });
        return;
      }
      if (recorded.kind !== "accelerator") return;
      savingRef.current = true;
      setSaving(true);
      void applyOp(ops.updateHotkeyBinding(recordedBinding(recording, recorded.accelerator)))
        .then((outcome) => {
          if (outcome) setRecording(null);
        })
        .finally(() => {
          savingRef.current = false;
          setSaving(false);
        });
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [recording, applyOp, message, t]);

  if (!config) return null;
  const reveal = effectiveRevealModifier(config.general, mac);

  const reset = async () => {
    if (await applyOp(ops.resetHotkeys())) message.success(t("common.success.reset"));
  };

  return (
    <div className="tm-page" data-page="hotkeys">
      <div className="tm-page-title">{t("hotkeys.title")}</div>
      <div className="tm-page-note" style={{ marginBottom: 2 }}>
        {t("hotkeys.desc")}
      </div>
      <div className="tm-page-note" data-testid="hotkeys-hint">
        {t("hotkeys.hint")} · {t(mac ? "hotkeys.mod.super.mac" : "hotkeys.mod.super.win")}
      </div>

      <Section title={t("nav.hotkeys")} icon={<Keyboard size={16} />}>
        {HOTKEY_ROWS.map(({ action, label, desc }) => {
          const binding = bindingOf(config, action);
          const accelerator = binding?.accelerator ?? "";
          const managed = action === "TempReveal" && reveal !== "Custom";
          const isRecording = recording === action;
          return (
            <Row key={action} data-hotkey={action} label={t(label)} sub={t(desc)} labelClassName="tm-hotkey-label">
              <span className="tm-kbd" data-testid="hotkey-accelerator">
                {accelerator === "" ? t("hotkeys.notSet") : accelerator}
              </span>
              {managed ? (
                <Tag className="tm-managed-tag" data-testid="hotkey-managed">
                  {t("hotkeys.revealManagedByGeneral", { mode: reveal })}
                </Tag>
              ) : (
                <>
                  {binding && (
                    <Switch
                      size="small"
                      checked={binding.enabled}
                      onChange={(enabled) => void applyOp(updateHotkey(binding.action, { enabled }))}
                      data-testid="hotkey-enabled"
                    />
                  )}
                  <Button
                    size="small"
                    type={isRecording ? "primary" : "default"}
                    loading={isRecording && saving}
                    onClick={() => setRecording(action)}
                    onBlur={() => {
                      if (isRecording) setRecording(null);
                    }}
                    data-testid="hotkey-record"
                  >
                    {isRecording ? t("hotkeys.recording") : t("hotkeys.record")}
                  </Button>
                </>
              )}
            </Row>
          );
        })}
      </Section>

      <div style={{ marginTop: 16 }}>
        <Popconfirm
          title={t("hotkeys.resetConfirm")}
          okText={t("common.done")}
          cancelText={t("common.cancel")}
          onConfirm={() => void reset()}
        >
          <Button data-testid="hotkeys-reset">{t("hotkeys.reset")}</Button>
        </Popconfirm>
      </div>
    </div>
  );
}
