// A stand-in for the web view host, injected into the page before its scripts
// run. It answers the bridge's messages from the shared command fixtures,
// keeps a small engine state that follows the posting commands, and emits
// app events through the page's dispatcher as the host would.
//
// installFakeBridge(fixtures, scenario): fixtures maps a fixture's name to the
// fixture ({command, args, engine, answer}); scenario maps a command to the
// name of the fixture it answers from (default: the fixture named as the command).
//
// Test hooks on window.__fake: calls (every message, parsed), emit(event,
// payload), state(), config(), answer(cmd, reply) to override an answer,
// refuse(edit, error, after) to make a settings edit fail after `after`
// successes, setIcon(name, dataUrl) for the icons "get_app_icons" answers, and
// setIntensityEcho(ms) to delay the snapshot that answers "set_intensity"
// (pendingEvents() counts the events not yet delivered).
// eslint-disable-next-line no-unused-vars -- the harness sends this function's text to the page
function installFakeBridge(fixtures, scenario) {
  const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
  const fixtureReply = (cmd) => {
    const f = fixtures[scenario[cmd] || cmd];
    return f ? clone(f.answer) : undefined;
  };
  const valueOf = (cmd) => {
    const r = fixtureReply(cmd);
    return r && r.ok ? r.value : null;
  };

  let state = valueOf("get_state");
  let config = valueOf("get_config");
  const overrides = {};
  const calls = [];
  // Icons of the fixture's running applications: one orange pixel each.
  const PIXEL =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  const icons = {};
  for (const app of valueOf("list_running_apps") || []) icons[app.name] = PIXEL;

  let pendingEvents = 0;
  const emit = (event, payload, delayMs = 0) => {
    pendingEvents += 1;
    setTimeout(() => {
      pendingEvents -= 1;
      if (typeof window.__tessmarDispatch === "function") window.__tessmarDispatch(event, clone(payload));
      else (window.__tessmarQueue = window.__tessmarQueue || []).push([event, clone(payload)]);
    }, delayMs);
  };
  // How long the engine takes to answer a live intensity with its snapshot.
  let intensityEchoMs = 0;
  const ok = (value) => ({ ok: true, value: value === undefined ? null : clone(value) });
  const fail = (error) => ({ ok: false, error });
  const outcome = (extra) => ({
    config,
    profile: null,
    rule: null,
    hotkeys_changed: false,
    general_changed: false,
    ...extra,
  });

  // Profile and display edits: the settings change as the engine's would, and
  // the engine snapshot carries the new profile list. Answers the outcome's
  // extra fields, or null for an edit this does not know.
  let created = 0;
  const applyProfileOrDisplayOp = (name, data) => {
    const profiles = config.profiles;
    const at = (id) => profiles.findIndex((p) => p.id === id);
    const add = (profile, index) => {
      const next = profiles.slice();
      next.splice(index, 0, profile);
      config = { ...config, profiles: next };
      return { profile };
    };
    switch (name) {
      case "create_profile": {
        const base = profiles[0];
        created += 1;
        return add({ ...base, id: `created-${created}`, name: data.name ?? `Profile ${created}` }, profiles.length);
      }
      case "duplicate_profile": {
        const i = at(data.id);
        created += 1;
        return add({ ...profiles[i], id: `copy-${created}`, name: `${profiles[i].name} copy` }, i + 1);
      }
      case "move_profile": {
        const i = at(data.id);
        const j = i + data.direction;
        if (i < 0 || j < 0 || j >= profiles.length) return {};
        const next = profiles.slice();
        [next[i], next[j]] = [next[j], next[i]];
        config = { ...config, profiles: next };
        return {};
      }
      case "delete_profile":
        config = { ...config, profiles: profiles.filter((p) => p.id !== data.id) };
        return {};
      case "update_display":
        config = {
          ...config,
          displays: [...config.displays.filter((d) => d.display_id !== data.config.display_id), data.config],
        };
        return {};
      case "reset_display":
        config = { ...config, displays: config.displays.filter((d) => d.display_id !== data.display_id) };
        return {};
      default:
        return null;
    }
  };

  // Rule, trigger and hotkey edits as the engine makes them, with its refusals.
  // Answers {fail: text}, the outcome's extra fields, or null for another edit.
  const presets = (config?.triggers || []).filter((t) => t.id.startsWith("preset-"));
  const defaultHotkeys = clone(fixtures["apply_config_op"]?.answer?.value?.config?.hotkeys || []);
  const actionName = (a) => (typeof a === "string" ? a : Object.keys(a)[0]);
  const sameAccelerator = (a, b) => a.toLowerCase() === b.toLowerCase();
  const applyListOp = (name, data) => {
    const rules = config.rules || [];
    const triggers = config.triggers || [];
    const has = (list, id) => list.some((x) => x.id === id);
    switch (name) {
      case "create_rule": {
        created += 1;
        const rule = {
          id: `rule-${created}`,
          process_name: data.process_name.trim(),
          rule_type: data.rule_type,
          enabled: true,
        };
        config = { ...config, rules: [...rules, rule] };
        return { rule };
      }
      case "update_rule":
        if (!has(rules, data.rule.id)) return { fail: `unknown rule: ${data.rule.id}` };
        config = { ...config, rules: rules.map((r) => (r.id === data.rule.id ? data.rule : r)) };
        return {};
      case "set_rule_enabled":
        if (!has(rules, data.id)) return { fail: `unknown rule: ${data.id}` };
        config = { ...config, rules: rules.map((r) => (r.id === data.id ? { ...r, enabled: data.enabled } : r)) };
        return {};
      case "delete_rules":
        config = { ...config, rules: rules.filter((r) => !data.ids.includes(r.id)) };
        return {};
      case "create_trigger":
        created += 1;
        config = { ...config, triggers: [...triggers, { ...data.trigger, id: `trigger-${created}` }] };
        return {};
      case "update_trigger":
        if (!has(triggers, data.trigger.id)) return { fail: `unknown trigger: ${data.trigger.id}` };
        config = { ...config, triggers: triggers.map((t) => (t.id === data.trigger.id ? data.trigger : t)) };
        return {};
      case "delete_trigger":
        if (!has(triggers, data.id)) return { fail: `unknown trigger: ${data.id}` };
        config = { ...config, triggers: triggers.filter((t) => t.id !== data.id) };
        return {};
      case "seed_preset_triggers": {
        const missing = presets.filter((p) => !has(triggers, p.id));
        if (missing.length === 0) return { fail: "PRESETS_ALREADY_SEEDED" };
        config = { ...config, triggers: [...triggers, ...clone(missing)] };
        return {};
      }
      case "update_hotkey": {
        const sent = data.binding;
        const hotkeys = config.hotkeys || [];
        if (sent.enabled && sent.accelerator.trim() !== "") {
          const other = hotkeys.find(
            (b) =>
              b.enabled &&
              actionName(b.action) !== actionName(sent.action) &&
              sameAccelerator(b.accelerator, sent.accelerator),
          );
          if (other) return { fail: `accelerator conflicts with another binding: ${actionName(other.action)}` };
        }
        const at = hotkeys.findIndex((b) => actionName(b.action) === actionName(sent.action));
        const next = hotkeys.slice();
        if (at >= 0) next[at] = sent;
        else next.push(sent);
        config = { ...config, hotkeys: next };
        return { hotkeys_changed: true };
      }
      case "reset_hotkeys":
        config = { ...config, hotkeys: clone(defaultHotkeys) };
        return { hotkeys_changed: true };
      default:
        return null;
    }
  };

  // Refusals a test asks for: the edit `name` fails with `error` after `after` successes.
  const refusals = {};

  // Settings edits the fake applies itself; others answer from a fixture.
  const applyOp = (op) => {
    if (!op || typeof op !== "object") return fail("invalid args `op` for command `apply_config_op`: invalid type");
    const [name] = Object.keys(op);
    const data = op[name];
    const refusal = refusals[name];
    if (refusal) {
      if (refusal.after > 0) refusal.after -= 1;
      else {
        emit("engine-state-changed", state);
        return fail(refusal.error);
      }
    }
    const listed = applyListOp(name, data);
    if (listed) {
      if (listed.fail) {
        emit("engine-state-changed", state);
        return fail(listed.fail);
      }
      emit("config-changed", config);
      emit("engine-state-changed", state);
      return ok(outcome(listed));
    }
    switch (name) {
      case "set_ui_theme":
        config = { ...config, ui_theme: { theme: data.theme } };
        break;
      case "update_general":
        config = { ...config, general: data.general };
        break;
      case "update_profile":
        config = { ...config, profiles: config.profiles.map((p) => (p.id === data.profile.id ? data.profile : p)) };
        break;
      default: {
        const extra = applyProfileOrDisplayOp(name, data);
        if (extra) {
          state = { ...state, profiles: config.profiles, active_profile_id: config.active_profile_id };
          emit("config-changed", config);
          emit("engine-state-changed", state);
          return ok(outcome(extra));
        }
        const r = fixtureReply(`apply_config_op`);
        return r || fail(`fake bridge cannot apply ${name}`);
      }
    }
    if (name === "update_profile") state = { ...state, profiles: config.profiles };
    emit("config-changed", config);
    emit("engine-state-changed", state);
    return ok(outcome({ general_changed: name === "update_general" }));
  };

  const handlers = {
    get_state: () => ok(state),
    get_config: () => ok(config),
    set_enabled: ({ enabled }) => {
      if (typeof enabled !== "boolean") return fail("invalid args `enabled` for command `set_enabled`: invalid type");
      state = { ...state, enabled };
      emit("engine-state-changed", state);
      return ok(null);
    },
    set_intensity: ({ intensity }) => {
      state = { ...state, intensity: Math.min(intensity, 100), enabled: intensity !== 0 };
      emit("engine-state-changed", state, intensityEchoMs);
      return ok(null);
    },
    skip_force_break: () => {
      if (state.force_break) {
        state = { ...state, force_break: false };
        emit("force-break-end", null);
        emit("engine-state-changed", state);
      }
      return ok(null);
    },
    apply_config_op: ({ op }) => applyOp(op),
    get_app_icons: ({ names }) => {
      if (!Array.isArray(names)) return fail("invalid args `names` for command `get_app_icons`: invalid type");
      return ok(Object.fromEntries(names.map((n) => [n, icons[n] ?? null])));
    },
    "host:get_system_theme": () => ok("light"),
    "host:notification_granted": () => ok(true),
    "host:request_notification_permission": () => ok("granted"),
    "host:updater_check": () => ok(null),
  };

  const answer = (cmd, args) => {
    if (overrides[cmd]) return clone(overrides[cmd]);
    if (handlers[cmd]) return handlers[cmd](args || {});
    const fixed = fixtureReply(cmd);
    if (fixed) return fixed;
    if (cmd.startsWith("host:") || cmd.startsWith("plugin:")) return ok(null);
    return fail(`Command ${cmd} not found`);
  };

  window.webkit = {
    messageHandlers: {
      tessmar: {
        postMessage(text) {
          const msg = JSON.parse(text);
          calls.push(msg);
          const reply = answer(msg.cmd, msg.args);
          return new Promise((resolve) => setTimeout(() => resolve(reply), 0));
        },
      },
    },
  };

  window.__fake = {
    calls,
    emit,
    state: () => clone(state),
    config: () => clone(config),
    pendingEvents: () => pendingEvents,
    setIntensityEcho: (ms) => {
      intensityEchoMs = ms;
    },
    setState: (next) => {
      state = clone(next);
      emit("engine-state-changed", state);
    },
    answer: (cmd, reply) => {
      overrides[cmd] = reply;
    },
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    refuse: (opName, error, after = 0) => {
      refusals[opName] = { error, after };
    },
    setIcon: (name, dataUrl) => {
      icons[name] = dataUrl;
    },
  };
}
