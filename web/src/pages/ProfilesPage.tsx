import { App as KitApp, Button, Drawer, Dropdown, Form, InputNumber, Segmented, Slider, Switch, Tag } from "antd";
import {
  CheckCircle2,
  ChevronDown,
  ChevronUp,
  Copy,
  Download,
  LayoutGrid,
  Pencil,
  Plus,
  Trash2,
  Upload,
} from "lucide-react";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { setActiveProfile } from "../api/commands";
import { ops } from "../api/configOps";
import { errorText } from "../api/invoke";
import { nativeErrorText } from "../api/nativeErrors";
import type { Profile } from "../api/types";
import { ColorSwatches, Row, Section } from "../components/Card";
import { DeleteButton, IconButton } from "../components/RowButtons";
import { TextField, type TextDraft } from "../components/TextField";
import type { TextKey } from "../i18n/locales/en";
import { useAppState } from "../state/AppState";
import { hostConfigIo, runExport, runImport } from "./logic/configIo";
import {
  PROFILE_NAME_MAX,
  PROFILE_TEMPLATES,
  formFromProfile,
  profileFromForm,
  profileNameError,
  switchAnimation,
  templateName,
  type ProfileForm,
} from "./logic/profiles";
import type { PageProps } from "./registry";

/** One opening of the edit drawer: the profile and where its typed name is kept. */
interface Editing {
  id: string;
  /** Counts the openings, so each one starts its form afresh. */
  opening: number;
}

function ProfileDrawer({
  profile,
  opening,
  name,
  onClose,
}: {
  profile: Profile | null;
  opening: number;
  /** The typed name (a keystroke renders only its field). */
  name: TextDraft;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const { message } = KitApp.useApp();
  const { applyOp } = useAppState();
  const [form] = Form.useForm<Omit<ProfileForm, "name">>();
  const [saving, setSaving] = useState(false);
  // The name's fault, for the opening it was found in.
  const [nameError, setNameError] = useState<{ opening: number; key: TextKey } | null>(null);
  const shownNameError = nameError?.opening === opening ? nameError.key : null;

  const save = async () => {
    if (!profile) return;
    const typed = name.current;
    const error = profileNameError(typed);
    setNameError(error ? { opening, key: error } : null);
    let values: Omit<ProfileForm, "name">;
    try {
      values = await form.validateFields();
    } catch {
      return; // the form marks the field
    }
    if (error) return;
    setSaving(true);
    try {
      const outcome = await applyOp({
        update_profile: { profile: profileFromForm(profile.id, { ...values, name: typed }) },
      });
      if (outcome) {
        message.success(t("common.success.saved"));
        onClose();
      }
    } finally {
      setSaving(false);
    }
  };

  return (
    <Drawer
      open={profile !== null}
      title={t("profiles.drawer.edit")}
      width={380}
      mask={false}
      destroyOnHidden
      onClose={onClose}
      footer={
        <div className="tm-wizard-actions">
          <Button onClick={onClose}>{t("common.cancel")}</Button>
          <Button type="primary" loading={saving} onClick={() => void save()} data-testid="drawer-save">
            {t("common.save")}
          </Button>
        </div>
      }
    >
      {profile && (
        <Form<Omit<ProfileForm, "name">>
          form={form}
          layout="vertical"
          initialValues={formFromProfile(profile)}
          key={opening}
        >
          <Form.Item
            label={t("profiles.field.name")}
            required
            validateStatus={shownNameError ? "error" : undefined}
            help={shownNameError ? t(shownNameError) : undefined}
          >
            <TextField
              draft={name}
              maxLength={PROFILE_NAME_MAX}
              onText={shownNameError ? () => setNameError(null) : undefined}
              data-testid="drawer-name"
            />
          </Form.Item>
          <Form.Item name="intensity" label={t("profiles.field.intensity")}>
            <Slider min={0} max={100} tooltip={{ formatter: (v) => `${v}%` }} />
          </Form.Item>
          <Form.Item name="color" label={t("profiles.field.color")} valuePropName="value">
            <ColorField />
          </Form.Item>
          <Form.Item name="animation" label={t("profiles.field.animation")}>
            <AnimationField />
          </Form.Item>
          <Form.Item name="focus_mode" label={t("profiles.field.focusMode")}>
            <Segmented
              options={[
                { value: "SingleWindow", label: t("appearance.focusMode.single") },
                { value: "WholeApp", label: t("appearance.focusMode.wholeApp") },
              ]}
            />
          </Form.Item>
          <Form.Item name="focus_limit" label={t("profiles.focusLimit")} help={t("profiles.focusLimit.desc")}>
            <InputNumber min={1} max={8} precision={0} />
          </Form.Item>
          <Form.Item
            name="appearance"
            label={t("profiles.field.appearance")}
            help={t("profiles.field.appearance.desc")}
          >
            <Segmented
              options={[
                { value: "none", label: t("profiles.field.appearance.none") },
                { value: "Light", label: t("profiles.field.appearance.light") },
                { value: "Dark", label: t("profiles.field.appearance.dark") },
              ]}
            />
          </Form.Item>
        </Form>
      )}
    </Drawer>
  );
}

function ColorField({ value, onChange }: { value?: Profile["color"]; onChange?: (v: Profile["color"]) => void }) {
  return <ColorSwatches value={value} onChange={(v) => onChange?.(v)} />;
}

function AnimationField({
  value,
  onChange,
}: {
  value?: Profile["animation"] | null;
  onChange?: (v: Profile["animation"]) => void;
}) {
  return (
    <Switch
      checked={value?.enabled ?? false}
      onChange={(enabled) => onChange?.(switchAnimation(value ?? null, enabled))}
    />
  );
}

type Lookup = (key: TextKey, values?: Record<string, unknown>) => string;

/** A text that follows the page's language while it is shown. */
function LiveText({ text }: { text: (lookup: Lookup) => string }) {
  const { t } = useTranslation();
  return <>{text((key, values) => String(t(key, values as never)))}</>;
}

export default function ProfilesPage(_props: PageProps) {
  const { t } = useTranslation();
  const tk = (key: TextKey, values?: Record<string, unknown>) => String(t(key, values as never));
  const { message, modal } = KitApp.useApp();
  const { config, applyOp } = useAppState();
  const [editing, setEditing] = useState<Editing | null>(null);
  const typedName = useRef("");
  const openings = useRef(0);
  const [activating, setActivating] = useState<string | null>(null);
  if (!config) return null;
  const profiles = config.profiles;
  const editedProfile = profiles.find((p) => p.id === editing?.id) ?? null;

  const edit = (profile: Profile) => {
    typedName.current = profile.name;
    openings.current += 1;
    setEditing({ id: profile.id, opening: openings.current });
  };

  const toastOn = (key: TextKey) => (outcome: unknown) => {
    if (outcome) message.success(t(key));
  };

  const create = async (template: "standard" | "eye_care") => {
    const outcome = await applyOp(ops.createProfile(templateName(template, tk), template));
    if (outcome?.profile) {
      message.success(t("common.success.added"));
      edit(outcome.profile);
    }
  };

  const activate = async (id: string) => {
    setActivating(id);
    try {
      await setActiveProfile(id);
      message.success(t("common.success.activated"));
    } catch (e) {
      message.error(errorText(e));
    } finally {
      setActivating(null);
    }
  };

  const remove = (id: string) => void applyOp(ops.deleteProfile(id)).then(toastOn("common.success.deleted"));
  const duplicate = (id: string) => void applyOp(ops.duplicateProfile(id)).then(toastOn("common.success.added"));

  const dialogTitles = { export: t("configIo.export"), import: t("configIo.import") };

  const doExport = async () => {
    const result = await runExport(hostConfigIo(dialogTitles));
    if (result.kind === "exported") message.success(t("configIo.exported"));
    else if (result.kind === "failed")
      modal.error({ title: t("configIo.exportFailedTitle"), content: nativeErrorText(result.error, tk) });
  };

  const doImport = async () => {
    const confirm = () =>
      new Promise<boolean>((resolve) => {
        modal.confirm({
          title: t("configIo.importConfirmTitle"),
          content: t("configIo.importConfirmDesc"),
          okText: t("configIo.import"),
          cancelText: t("common.cancel"),
          onOk: () => resolve(true),
          onCancel: () => resolve(false),
        });
      });
    const result = await runImport(hostConfigIo(dialogTitles), confirm);
    // The imported file may switch the language as its answer comes: the
    // answer's texts follow the language in force, not this render's.
    if (result.kind === "dialogFailed") message.error(nativeErrorText(result.error, tk));
    else if (result.kind === "imported") {
      const summary = result.summary;
      modal.success({
        title: <LiveText text={(lt) => lt("configIo.importedTitle")} />,
        content: <LiveText text={(lt) => lt("configIo.importSummary", { ...summary })} />,
      });
    } else if (result.kind === "failed") {
      const error = result.error;
      modal.error({
        title: <LiveText text={(lt) => lt("configIo.importFailedTitle")} />,
        content: <LiveText text={(lt) => nativeErrorText(error, lt)} />,
      });
    }
  };

  return (
    <div className="tm-page" data-page="profiles">
      <div className="tm-page-title">{t("profiles.title")}</div>
      <div className="tm-page-note">{t("profiles.desc")}</div>
      <div className="tm-toolbar">
        <div className="tm-inline" style={{ gap: 8 }}>
          <Button icon={<Upload size={14} />} onClick={() => void doImport()} data-testid="config-import">
            {t("configIo.import")}
          </Button>
          <Button icon={<Download size={14} />} onClick={() => void doExport()} data-testid="config-export">
            {t("configIo.export")}
          </Button>
        </div>
        <Dropdown
          trigger={["click"]}
          menu={{
            items: PROFILE_TEMPLATES.map(({ id, label }) => ({ key: id, label: t(label) })),
            onClick: ({ key }) => void create(key as "standard" | "eye_care"),
          }}
        >
          <Button type="primary" icon={<Plus size={14} />} data-testid="profile-new">
            {t("profiles.new")}
          </Button>
        </Dropdown>
      </div>

      <Section title={t("nav.profiles")} icon={<LayoutGrid size={16} />}>
        {profiles.map((p, index) => {
          const active = p.id === config.active_profile_id;
          const menuItems = [
            { key: "edit", label: t("common.edit") },
            { key: "duplicate", label: t("profiles.duplicate") },
            ...(active ? [] : [{ key: "delete", label: t("common.delete"), danger: true }]),
          ];
          return (
            <Dropdown
              key={p.id}
              trigger={["contextMenu"]}
              menu={{
                items: menuItems,
                onClick: ({ key }) => {
                  if (key === "edit") edit(p);
                  else if (key === "duplicate") duplicate(p.id);
                  else if (key === "delete" && !active) remove(p.id);
                },
              }}
            >
              <Row
                data-profile={p.id}
                label={
                  <>
                    <span data-testid="profile-name">{p.name}</span>{" "}
                    {active && <Tag color="processing">{t("profiles.active")}</Tag>}
                  </>
                }
                sub={t("profiles.summary", { value: p.intensity })}
              >
                <IconButton
                  label={t("profiles.moveUp")}
                  disabled={index === 0}
                  icon={<ChevronUp size={14} />}
                  onClick={() => void applyOp(ops.moveProfile(p.id, -1))}
                />
                <IconButton
                  label={t("profiles.moveDown")}
                  disabled={index === profiles.length - 1}
                  icon={<ChevronDown size={14} />}
                  onClick={() => void applyOp(ops.moveProfile(p.id, 1))}
                />
                {active ? (
                  <CheckCircle2 size={16} color="var(--tm-accent)" />
                ) : (
                  <Button size="small" loading={activating === p.id} onClick={() => void activate(p.id)}>
                    {t("profiles.setActive")}
                  </Button>
                )}
                <IconButton
                  label={t("common.edit")}
                  icon={<Pencil size={14} />}
                  onClick={() => edit(p)}
                  data-testid="profile-edit"
                />
                <IconButton label={t("profiles.duplicate")} icon={<Copy size={14} />} onClick={() => duplicate(p.id)} />
                {active ? (
                  <IconButton
                    label={t("common.delete")}
                    tip={t("profiles.deleteActiveHint")}
                    disabled
                    icon={<Trash2 size={14} />}
                  />
                ) : (
                  <DeleteButton confirm={t("profiles.deleteConfirm")} onConfirm={() => remove(p.id)} />
                )}
              </Row>
            </Dropdown>
          );
        })}
      </Section>

      <ProfileDrawer
        profile={editedProfile}
        opening={editing?.opening ?? 0}
        name={typedName}
        onClose={() => setEditing(null)}
      />
    </div>
  );
}
