import {
  App as KitApp,
  Button,
  Checkbox,
  Dropdown,
  List,
  Modal,
  Popconfirm,
  Select,
  Skeleton,
  Space,
  Switch,
} from "antd";
import { Check, ListChecks, Plus, Search, ShieldCheck, Trash2 } from "lucide-react";
import { startTransition, useEffect, useRef, useState } from "react";
import type { InputRef } from "antd";
import { useTranslation } from "react-i18next";
import { getBuiltinExempts, listRunningApps } from "../api/commands";
import { ops, updateRule } from "../api/configOps";
import type { AppRule, RuleType, RunningApp } from "../api/types";
import { AppIcon } from "../components/AppIcon";
import { Row, Section } from "../components/Card";
import { DeleteButton } from "../components/RowButtons";
import { TextField } from "../components/TextField";
import type { TextKey } from "../i18n/locales/en";
import { useAppState } from "../state/AppState";
import {
  RULE_TYPES,
  builtinKey,
  deletedToast,
  filterRules,
  hasRuleFor,
  ruleName,
  selectedIds,
  toggleSelected,
} from "./logic/rules";
import type { PageProps } from "./registry";

function RuleTypeSelect({
  value,
  onChange,
  testId,
}: {
  value: RuleType;
  onChange: (v: RuleType) => void;
  testId?: string;
}) {
  const { t } = useTranslation();
  return (
    <Select<RuleType>
      size="small"
      value={value}
      onChange={onChange}
      style={{ width: 170 }}
      options={RULE_TYPES.map((o) => ({ value: o.value, label: t(o.label) }))}
      data-testid={testId}
    />
  );
}

/**
 * Adds rules from the running applications or a typed name; stays open after
 * each addition. An application that has a rule already is marked as added
 * instead of being offered again.
 */
function RulePicker({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const { applyOp, config } = useAppState();
  const rules = config?.rules ?? [];
  const [apps, setApps] = useState<RunningApp[] | null>(null);
  const [ruleType, setRuleType] = useState<RuleType>("DimExempt");
  // The typed name; a keystroke renders only its field. After an addition
  // the field starts afresh (a new key) and takes the focus again.
  const manual = useRef("");
  const [manualRound, setManualRound] = useState(0);
  const [busy, setBusy] = useState(false);
  const manualField = useRef<InputRef>(null);

  useEffect(() => {
    if (!open) return;
    let live = true;
    setApps(null);
    listRunningApps().then(
      (list) => live && setApps(Array.isArray(list) ? list : []),
      () => live && setApps([]),
    );
    return () => {
      live = false;
    };
  }, [open]);

  const add = async (input: string, fromField: boolean) => {
    const name = ruleName(input);
    if (name === null) {
      message.warning(t("rules.nameRequired"));
      return;
    }
    setBusy(true);
    try {
      if (await applyOp(ops.createRule(name, ruleType))) {
        message.success(t("common.success.added"));
        if (fromField) {
          manual.current = "";
          setManualRound((n) => n + 1);
        }
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open={open}
      title={t("rules.picker.title")}
      width={440}
      footer={null}
      onCancel={onClose}
      destroyOnHidden
      afterOpenChange={(shown) => shown && manualField.current?.focus()}
    >
      <div data-testid="rule-picker">
        <div className="tm-inline" style={{ marginBottom: 12 }}>
          <span>{t("rules.picker.type")}</span>
          <RuleTypeSelect value={ruleType} onChange={setRuleType} testId="picker-type" />
        </div>
        {apps === null ? (
          <Skeleton active paragraph={{ rows: 3 }} title={false} />
        ) : apps.length === 0 ? (
          <div className="tm-empty-desc" data-testid="picker-empty">
            {t("rules.picker.empty")}
          </div>
        ) : (
          <List
            className="tm-picker-list"
            size="small"
            dataSource={apps}
            rowKey={(a) => a.name}
            renderItem={(a) => (
              <List.Item data-app={a.name}>
                <div className="tm-inline" style={{ gap: 8, minWidth: 0 }}>
                  <AppIcon name={a.name} size={20} />
                  <span className="tm-ellipsis">{a.name}</span>
                </div>
                {hasRuleFor(rules, a.name) ? (
                  <Button size="small" type="text" disabled icon={<Check size={14} />} data-testid="picker-added">
                    {t("common.success.added")}
                  </Button>
                ) : (
                  <Button size="small" disabled={busy} onClick={() => void add(a.name, false)}>
                    {t("rules.add")}
                  </Button>
                )}
              </List.Item>
            )}
          />
        )}
        <Space.Compact style={{ width: "100%", marginTop: 12 }}>
          <TextField
            key={manualRound}
            ref={manualField}
            draft={manual}
            autoFocus={manualRound > 0}
            placeholder={t("rules.manual.placeholder")}
            onPressEnter={() => void add(manual.current, true)}
            data-testid="picker-manual"
          />
          <Button
            type="primary"
            loading={busy}
            onClick={() => void add(manual.current, true)}
            data-testid="picker-manual-add"
          >
            {t("rules.add")}
          </Button>
        </Space.Compact>
      </div>
    </Modal>
  );
}

function BuiltinExempts() {
  const { t } = useTranslation();
  const [names, setNames] = useState<string[] | null>(null);
  useEffect(() => {
    let live = true;
    getBuiltinExempts().then(
      (list) => live && setNames(Array.isArray(list) ? list : []),
      () => live && setNames([]),
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <Section title={t("rules.builtin.title")} icon={<ShieldCheck size={16} />}>
      <div className="tm-row tm-row-sub">{t("rules.builtin.desc")}</div>
      {names === null ? (
        <div className="tm-card-pad">
          <Skeleton active paragraph={{ rows: 2 }} title={false} />
        </div>
      ) : (
        names.map((name) => (
          <Row
            key={name}
            data-builtin={name}
            label={<span className="tm-mono">{name}</span>}
            sub={t(builtinKey(name), { defaultValue: name })}
          />
        ))
      )}
    </Section>
  );
}

export default function RulesPage(_props: PageProps) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const { config, applyOp } = useAppState();
  // The search as typed lives in its field; the list follows in a transition,
  // so a keystroke never waits for the list.
  const typedQuery = useRef("");
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [pickerOpen, setPickerOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  if (!config) return null;

  const rules = config.rules ?? [];
  const shown = filterRules(rules, query);
  const chosen = selectedIds(rules, selected);

  const remove = async (ids: string[]) => {
    if (ids.length === 0) return;
    const outcome = await applyOp(ops.deleteRules(ids));
    if (outcome) {
      const toast = deletedToast(ids.length);
      message.success(t(toast.key as TextKey, toast.values));
      setSelected(new Set());
    }
  };

  const removeSelected = async () => {
    setDeleting(true);
    try {
      await remove(chosen);
    } finally {
      setDeleting(false);
    }
  };

  const copyName = async (name: string) => {
    try {
      await navigator.clipboard.writeText(name);
      message.success(t("rules.copyName"));
    } catch (e) {
      console.warn("copy failed:", e);
    }
  };

  const setType = (rule: AppRule, rule_type: RuleType) =>
    void applyOp(updateRule(rule.id, { rule_type })).then((o) => o && message.success(t("common.success.saved")));

  const openPicker = () => setPickerOpen(true);

  return (
    <div className="tm-page" data-page="rules">
      <div className="tm-page-title">{t("rules.title")}</div>
      <div className="tm-page-note">{t("rules.desc")}</div>
      <div className="tm-toolbar">
        <TextField
          draft={typedQuery}
          allowClear
          prefix={<Search size={14} />}
          placeholder={t("rules.search")}
          onText={(text) => startTransition(() => setQuery(text))}
          style={{ maxWidth: 240 }}
          data-testid="rules-search"
        />
        <div className="tm-inline" style={{ gap: 8 }}>
          {chosen.length > 0 && (
            <Popconfirm
              title={t("rules.batchDeleteConfirm")}
              okText={t("common.delete")}
              okButtonProps={{ danger: true }}
              cancelText={t("common.cancel")}
              onConfirm={() => void removeSelected()}
            >
              <Button danger loading={deleting} icon={<Trash2 size={14} />} data-testid="rules-batch-delete">
                {t("rules.batchDelete", { count: chosen.length })}
              </Button>
            </Popconfirm>
          )}
          <Button type="primary" icon={<Plus size={14} />} onClick={openPicker} data-testid="rules-add">
            {t("rules.addFromRunning")}
          </Button>
        </div>
      </div>

      <Section title={t("nav.rules")} icon={<ListChecks size={16} />}>
        {shown.length === 0 ? (
          <div className="tm-empty" data-testid="rules-empty">
            <div className="tm-empty-title">{t("rules.empty.title")}</div>
            <div className="tm-empty-actions">
              <Button type="primary" icon={<Plus size={14} />} onClick={openPicker}>
                {t("rules.addFromRunning")}
              </Button>
            </div>
          </div>
        ) : (
          shown.map((rule) => (
            <Dropdown
              key={rule.id}
              trigger={["contextMenu"]}
              menu={{
                items: [
                  { key: "copy", label: t("rules.copyName") },
                  { key: "delete", label: t("common.delete"), danger: true },
                ],
                onClick: ({ key }) => {
                  if (key === "copy") void copyName(rule.process_name);
                  else void remove([rule.id]);
                },
              }}
            >
              <div className="tm-row" data-rule={rule.id} data-name={rule.process_name}>
                <Checkbox
                  checked={selected.has(rule.id)}
                  onChange={(e) => setSelected((s) => toggleSelected(s, rule.id, e.target.checked))}
                  data-testid="rule-check"
                />
                <AppIcon name={rule.process_name} size={16} />
                <div className="tm-row-label tm-row-fill tm-ellipsis" data-testid="rule-name">
                  {rule.process_name}
                </div>
                <div className="tm-row-control">
                  <RuleTypeSelect value={rule.rule_type} onChange={(v) => setType(rule, v)} testId="rule-type" />
                  <Switch
                    size="small"
                    checked={rule.enabled}
                    onChange={(enabled) => void applyOp(ops.setRuleEnabled(rule.id, enabled))}
                    data-testid="rule-enabled"
                  />
                  <DeleteButton confirm={t("rules.deleteConfirm")} onConfirm={() => void remove([rule.id])} />
                </div>
              </div>
            </Dropdown>
          ))
        )}
      </Section>

      <BuiltinExempts />
      <RulePicker open={pickerOpen} onClose={() => setPickerOpen(false)} />
    </div>
  );
}
