import { App as KitApp, Button, Drawer, Popconfirm, Radio, Select, Slider, Switch, TimePicker } from "antd";
import dayjs from "dayjs";
import { CalendarClock, Coffee, Pencil, Plus, RotateCcw, Settings2, Zap } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { applyConfigOp } from "../api/commands";
import { ops, updateTrigger } from "../api/configOps";
import { errorText } from "../api/invoke";
import type { Profile } from "../api/types";
import { Row, Section } from "../components/Card";
import { DeleteButton, IconButton } from "../components/RowButtons";
import { TextField, type TextDraft } from "../components/TextField";
import type { TextKey } from "../i18n/locales/en";
import { useAppState } from "../state/AppState";
import {
  TRIGGER_NAME_MAX,
  createRestPlan,
  formFromTrigger,
  newRestPlanInputs,
  newTriggerForm,
  restorePresets,
  saveOp,
  shownName,
  triggerSummary,
  type ActionKind,
  type RestPlanInputs,
  type SourceKind,
  type Translate,
  type TriggerForm,
} from "./logic/automation";
import type { PageProps } from "./registry";

type DrawerMode = "template" | "form" | "restPlan";

function TemplateCards({
  disabled,
  onRestPlan,
  onCustom,
}: {
  disabled?: boolean;
  onRestPlan: () => void;
  onCustom: () => void;
}) {
  const { t } = useTranslation();
  const card = (testId: string, icon: ReactNode, title: TextKey, desc: TextKey, onClick: () => void) => (
    <button type="button" className="tm-template-card" disabled={disabled} onClick={onClick} data-testid={testId}>
      <span className="tm-template-icon">{icon}</span>
      <span className="tm-template-text">
        <span className="tm-template-title">{t(title)}</span>
        <span className="tm-row-sub">{t(desc)}</span>
      </span>
    </button>
  );
  return (
    <div className="tm-template-cards">
      {card(
        "template-rest-plan",
        <Coffee size={18} />,
        "automation.template.restPlan.title",
        "automation.template.restPlan.desc",
        onRestPlan,
      )}
      {card(
        "template-custom",
        <Settings2 size={18} />,
        "automation.template.custom.title",
        "automation.template.custom.desc",
        onCustom,
      )}
    </div>
  );
}

function MinutesSlider({
  value,
  min,
  max,
  step,
  unit,
  onChange,
  testId,
}: {
  value: number;
  min: number;
  max: number;
  step?: number;
  unit: string;
  onChange: (v: number) => void;
  testId?: string;
}) {
  return (
    <div className="tm-inline" data-testid={testId}>
      <Slider style={{ flex: 1 }} min={min} max={max} step={step ?? 1} value={value} onChange={onChange} />
      <span className="tm-value" data-testid={testId ? `${testId}-value` : undefined}>
        {value} {unit}
      </span>
    </div>
  );
}

function TriggerFields({
  form,
  name,
  profiles,
  onChange,
}: {
  form: TriggerForm;
  /** The typed name (the form's `name` is only where it started). */
  name: TextDraft;
  profiles: Profile[];
  onChange: (patch: Partial<TriggerForm>) => void;
}) {
  const { t } = useTranslation();
  const minutes = t("automation.interval.minutes");
  const sources: { value: SourceKind; label: TextKey }[] = [
    { value: "TimeOfDay", label: "automation.source.time" },
    { value: "Interval", label: "automation.source.interval" },
    { value: "Appearance", label: "automation.source.appearance" },
  ];
  const actions: { value: ActionKind; label: TextKey }[] = [
    { value: "SetEnabled", label: "automation.action.enableOrDisable" },
    { value: "ActivateProfile", label: "automation.action.profile" },
    { value: "SetIntensity", label: "automation.action.intensity" },
    { value: "RemindBreak", label: "automation.action.remindBreak" },
    { value: "ForceBreak", label: "automation.action.forceBreak" },
  ];
  return (
    <div className="tm-trigger-form" data-testid="trigger-form">
      <div className="tm-field-label">{t("automation.field.name")}</div>
      <TextField
        draft={name}
        maxLength={TRIGGER_NAME_MAX}
        placeholder={t("automation.field.name")}
        data-testid="trigger-name"
      />
      <div className="tm-form-group">{t("automation.field.trigger")}</div>
      <Radio.Group
        className="tm-radio-column"
        value={form.sourceKind}
        onChange={(e) => onChange({ sourceKind: e.target.value as SourceKind })}
        options={sources.map((s) => ({ value: s.value, label: t(s.label) }))}
        data-testid="trigger-source"
      />
      <div className="tm-choice-field">
        {form.sourceKind === "TimeOfDay" && (
          <TimePicker
            format="HH:mm"
            allowClear={false}
            value={dayjs(`2000-01-01T${form.time}`)}
            onChange={(v) => v && onChange({ time: v.format("HH:mm") })}
            needConfirm={false}
            data-testid="trigger-time"
          />
        )}
        {form.sourceKind === "Interval" && (
          <MinutesSlider
            min={1}
            max={120}
            value={form.everyMin}
            unit={minutes}
            onChange={(everyMin) => onChange({ everyMin })}
            testId="trigger-every"
          />
        )}
        {form.sourceKind === "Appearance" && (
          <Radio.Group
            optionType="button"
            value={form.dark ? "dark" : "light"}
            onChange={(e) => onChange({ dark: e.target.value === "dark" })}
            options={[
              { value: "light", label: t("automation.appearance.light") },
              { value: "dark", label: t("automation.appearance.dark") },
            ]}
          />
        )}
      </div>
      <div className="tm-form-group">{t("automation.field.action")}</div>
      <Radio.Group
        className="tm-radio-column"
        value={form.actionKind}
        onChange={(e) => onChange({ actionKind: e.target.value as ActionKind })}
        options={actions.map((a) => ({ value: a.value, label: t(a.label) }))}
        data-testid="trigger-action"
      />
      <div className="tm-choice-field">
        {form.actionKind === "SetEnabled" && (
          <Radio.Group
            optionType="button"
            value={form.enabledTarget ? "on" : "off"}
            onChange={(e) => onChange({ enabledTarget: e.target.value === "on" })}
            options={[
              { value: "on", label: t("automation.action.enable") },
              { value: "off", label: t("automation.action.disable") },
            ]}
          />
        )}
        {form.actionKind === "ActivateProfile" && (
          <Select
            style={{ width: "100%" }}
            value={form.profileId}
            onChange={(profileId: string) => onChange({ profileId })}
            options={profiles.map((p) => ({ value: p.id, label: p.name }))}
          />
        )}
        {form.actionKind === "SetIntensity" && (
          <MinutesSlider
            min={0}
            max={100}
            value={form.intensity}
            unit="%"
            onChange={(intensity) => onChange({ intensity })}
          />
        )}
        {form.actionKind === "RemindBreak" && (
          <div className="tm-row-sub">{t("automation.action.remindBreak.desc")}</div>
        )}
        {form.actionKind === "ForceBreak" && (
          <MinutesSlider
            min={1}
            max={120}
            value={form.forceBreakMinutes}
            unit={t("automation.forceBreak.minutes")}
            onChange={(forceBreakMinutes) => onChange({ forceBreakMinutes })}
          />
        )}
      </div>
    </div>
  );
}

function RestPlanFields({
  inputs,
  name,
  onChange,
}: {
  inputs: RestPlanInputs;
  /** The typed name (the inputs' `name` is only where it started). */
  name: TextDraft;
  onChange: (patch: Partial<RestPlanInputs>) => void;
}) {
  const { t } = useTranslation();
  const minutes = t("automation.interval.minutes");
  return (
    <div data-testid="rest-plan-form">
      <div className="tm-row-sub" style={{ marginBottom: 12 }}>
        {t("automation.restPlan.desc")}
      </div>
      <div className="tm-field-label">{t("automation.field.name")}</div>
      <TextField
        draft={name}
        maxLength={TRIGGER_NAME_MAX}
        placeholder={t("automation.restPlan.defaultName")}
        data-testid="rest-plan-name"
      />
      <div className="tm-form-group">{t("automation.restPlan.tune")}</div>
      <div className="tm-field-label">{t("automation.restPlan.remindEvery")}</div>
      <MinutesSlider
        min={5}
        max={120}
        step={5}
        value={inputs.remindEvery}
        unit={minutes}
        onChange={(remindEvery) => onChange({ remindEvery })}
        testId="rest-remind-every"
      />
      <div className="tm-field-label">{t("automation.restPlan.forceEvery")}</div>
      <MinutesSlider
        min={30}
        max={240}
        step={15}
        value={inputs.forceEvery}
        unit={minutes}
        onChange={(forceEvery) => onChange({ forceEvery })}
        testId="rest-force-every"
      />
      <div className="tm-field-label">{t("automation.restPlan.forceMinutes")}</div>
      <MinutesSlider
        min={1}
        max={30}
        value={inputs.forceMinutes}
        unit={minutes}
        onChange={(forceMinutes) => onChange({ forceMinutes })}
        testId="rest-force-minutes"
      />
    </div>
  );
}

export default function AutomationPage(_props: PageProps) {
  const { t } = useTranslation();
  const tk: Translate = (key, values) => String(t(key, values as never));
  const { message } = KitApp.useApp();
  const { config, applyOp, refresh } = useAppState();
  const [form, setForm] = useState<TriggerForm | null>(null);
  const [mode, setMode] = useState<DrawerMode>("template");
  const [restPlan, setRestPlan] = useState<RestPlanInputs>(newRestPlanInputs);
  // The names as typed: a keystroke renders only its field, not this page.
  const triggerName = useRef("");
  const restPlanName = useRef(restPlan.name);
  // Each opening starts the drawer's fields afresh from the values above.
  const [opening, setOpening] = useState(0);
  const [saving, setSaving] = useState(false);
  if (!config) return null;

  const triggers = config.triggers ?? [];
  const profiles = config.profiles;

  const open = (next: DrawerMode, values: TriggerForm = newTriggerForm(profiles)) => {
    if (next === "restPlan") {
      const inputs = newRestPlanInputs();
      restPlanName.current = inputs.name;
      setRestPlan(inputs);
    }
    triggerName.current = values.name;
    setOpening((n) => n + 1);
    setMode(next);
    setForm(values);
  };
  const close = () => {
    if (!saving) setForm(null);
  };

  const save = async () => {
    if (!form) return;
    const built = saveOp({ ...form, name: triggerName.current }, triggers, tk);
    if ("error" in built) {
      message.error(t(built.error));
      return;
    }
    setSaving(true);
    try {
      if (await applyOp(built.op)) {
        message.success(t("common.success.saved"));
        setForm(null);
      }
    } finally {
      setSaving(false);
    }
  };

  const createPlan = async () => {
    setSaving(true);
    try {
      const result = await createRestPlan({ ...restPlan, name: restPlanName.current }, tk, applyOp);
      if (result.kind === "created") {
        message.success(t("automation.restPlan.created"));
        setForm(null);
      } else if (result.kind === "partial") {
        message.warning(t("automation.restPlan.partial", { created: result.created, total: result.total }));
      } else {
        message.warning(t("automation.restPlan.failed"));
      }
    } finally {
      setSaving(false);
    }
  };

  const restore = async () => {
    const result = await restorePresets(applyConfigOp, refresh);
    if (result.kind === "done") message.success(t("automation.restorePresets.done"));
    else if (result.kind === "already") message.info(t("automation.restorePresets.already"));
    else message.error(errorText(result.error));
  };

  const drawerTitle = form?.id
    ? t("common.edit")
    : mode === "template"
      ? t("automation.new")
      : mode === "restPlan"
        ? t("automation.restPlan.title")
        : t("automation.newCustom");

  return (
    <div className="tm-page" data-page="automation">
      <div className="tm-page-title">{t("automation.title")}</div>
      <div className="tm-page-note">{t("automation.desc")}</div>
      <div className="tm-toolbar">
        <Button type="primary" icon={<Plus size={14} />} onClick={() => open("template")} data-testid="automation-new">
          {t("automation.new")}
        </Button>
        <Popconfirm
          title={t("automation.restorePresets.confirm")}
          okText={t("common.confirm")}
          cancelText={t("common.cancel")}
          onConfirm={() => void restore()}
        >
          <Button icon={<RotateCcw size={14} />} data-testid="automation-restore">
            {t("automation.restorePresets")}
          </Button>
        </Popconfirm>
      </div>

      <Section title={t("nav.automation")} icon={<Zap size={16} />} className="grow">
        {triggers.length === 0 ? (
          <div className="tm-empty" data-testid="automation-empty">
            <CalendarClock size={28} className="tm-empty-icon" />
            <div className="tm-empty-title">{t("automation.empty.title")}</div>
            <div className="tm-empty-desc">{t("automation.empty.desc")}</div>
            <TemplateCards onRestPlan={() => open("restPlan")} onCustom={() => open("form")} />
          </div>
        ) : (
          triggers.map((trigger) => (
            <Row
              key={trigger.id}
              data-trigger={trigger.id}
              label={<span data-testid="trigger-shown-name">{shownName(trigger, tk)}</span>}
              sub={<span data-testid="trigger-summary">{triggerSummary(trigger, profiles, tk)}</span>}
            >
              <Switch
                size="small"
                checked={trigger.enabled}
                onChange={(enabled) => void applyOp(updateTrigger(trigger.id, { enabled }))}
                data-testid="trigger-enabled"
              />
              <IconButton
                label={t("common.edit")}
                icon={<Pencil size={14} />}
                onClick={() => open("form", formFromTrigger(trigger, profiles, tk))}
              />
              <DeleteButton
                confirm={t("automation.deleteConfirm")}
                onConfirm={() =>
                  void applyOp(ops.deleteTrigger(trigger.id)).then(
                    (o) => o && message.success(t("common.success.deleted")),
                  )
                }
              />
            </Row>
          ))
        )}
      </Section>

      <Drawer
        open={form !== null}
        title={drawerTitle}
        width={420}
        mask={false}
        destroyOnHidden
        maskClosable={!saving}
        closable={!saving}
        keyboard={!saving}
        onClose={close}
        footer={
          mode === "template" ? null : (
            <div className="tm-wizard-actions">
              <Button onClick={close} disabled={saving}>
                {t("common.cancel")}
              </Button>
              <Button
                type="primary"
                loading={saving}
                onClick={() => void (mode === "restPlan" ? createPlan() : save())}
                data-testid="drawer-save"
              >
                {mode === "restPlan" ? t("automation.restPlan.create") : t("common.save")}
              </Button>
            </div>
          )
        }
      >
        {form && mode === "template" && (
          <TemplateCards disabled={saving} onRestPlan={() => open("restPlan")} onCustom={() => open("form")} />
        )}
        {form && mode === "form" && (
          <TriggerFields
            key={opening}
            form={form}
            name={triggerName}
            profiles={profiles}
            onChange={(patch) => setForm((f) => (f ? { ...f, ...patch } : f))}
          />
        )}
        {form && mode === "restPlan" && (
          <RestPlanFields
            key={opening}
            inputs={restPlan}
            name={restPlanName}
            onChange={(patch) => setRestPlan((r) => ({ ...r, ...patch }))}
          />
        )}
      </Drawer>
    </div>
  );
}
