/*
 * Maps the settings records to and from JSON through template specializations chosen by type.
 * Plain records supply a name and a tuple of field descriptions, enums supply a list of texts, and
 * the hotkey action and the two trigger unions supply codecs of their own. A union is read from
 * tag to index to alternative, and written back from the variant's index to the same name. Name
 * lists therefore have to follow the declaration order of their enum or variant. A specialization
 * must also be declared before the first use that would instantiate it.
 */
#pragma once
// JSON form of the settings records: keys, missing values, variant names.
// Included by the modules that read or write these records inside their own
// records (the settings edits, the import).

#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "core/json/codec.hpp"

namespace tessmar::core::json {

// ---- profiles ----
template <>
struct EnumSchema<config::FocusMode> {
  // The texts stand in enumerator order and position is the only link: SingleWindow is 0 and
  // WholeApp is 1. Reordering one side alone would swap the meaning of stored settings.
  static constexpr std::array<std::string_view, 2> names{"SingleWindow", "WholeApp"};
};
template <>
struct EnumSchema<config::ProfileAppearance> {
  static constexpr std::array<std::string_view, 2> names{"Light", "Dark"};
};
template <>
struct EnumSchema<config::ProfileTemplate> {
  // These texts differ from the enumerator names: EyeCare is "eye_care" in JSON. Callers that send
  // a template have to use this spelling.
  static constexpr std::array<std::string_view, 2> names{"standard", "eye_care"};
};

template <>
struct Schema<config::AnimationConfig> {
  static constexpr std::string_view name = "AnimationConfig";
  // The member pointer is a template argument and the key is a separate string. Renaming a member
  // breaks the build here, while changing the string changes the stored format.
  static auto fields() {
    using T = config::AnimationConfig;
    return std::tuple{required<&T::enabled>("enabled"), required<&T::duration_ms>("duration_ms")};
  }
};

template <>
struct Schema<config::Profile> {
  static constexpr std::string_view name = "Profile";
  static auto fields() {
    using T = config::Profile;
    // Only focus_limit and appearance carry a fallback, 1 and no appearance. Both repeat the
    // member initializers in Profile, so change the two places together. No range is stated for
    // intensity or focus_limit here, as both are stored as read.
    return std::tuple{required<&T::id>("id"),
                      required<&T::name>("name"),
                      required<&T::intensity>("intensity"),
                      required<&T::color>("color"),
                      required<&T::animation>("animation"),
                      required<&T::focus_mode>("focus_mode"),
                      defaulted<&T::focus_limit>("focus_limit", 1),
                      defaulted<&T::appearance>("appearance", std::nullopt)};
  }
};

// ---- rules, displays, hotkeys ----
template <>
struct EnumSchema<config::RuleType> {
  static constexpr std::array<std::string_view, 2> names{"DimExempt", "PauseWhenFrontmost"};
};
template <>
struct EnumSchema<config::DisplayMode> {
  static constexpr std::array<std::string_view, 2> names{"PerDisplayFocus", "DimUnfocusedOnly"};
};

template <>
struct Schema<config::AppRule> {
  static constexpr std::string_view name = "AppRule";
  static auto fields() {
    using T = config::AppRule;
    return std::tuple{required<&T::id>("id"), required<&T::process_name>("process_name"),
                      required<&T::rule_type>("rule_type"), required<&T::enabled>("enabled")};
  }
};

template <>
struct Schema<config::DisplayConfig> {
  static constexpr std::string_view name = "DisplayConfig";
  static auto fields() {
    using T = config::DisplayConfig;
    // The three overrides are std::optional members, so a display without its own intensity, mode
    // or profile is an ordinary record and needs no fallback value here.
    return std::tuple{required<&T::display_id>("display_id"), required<&T::enabled>("enabled"),
                      optional_field<&T::intensity_override>("intensity_override"),
                      optional_field<&T::mode_override>("mode_override"), optional_field<&T::profile_id>("profile_id")};
  }
};

template <>
struct Codec<config::HotkeyAction> {
  // Same order as the alternatives of HotkeyAction::Value. Both read and write depend on it, as
  // does the literal 4 in read.
  static constexpr std::array<std::string_view, 5> names{"Toggle", "IntensityUp", "IntensityDown", "TempReveal",
                                                         "ActivateProfile"};
  // Finds the alternative from the tag first, then checks the payload that belongs to it. Any
  // error from a step is handed on unchanged, and no partly filled action is returned.
  static Result<config::HotkeyAction> read(const Json& j) {
    using A = config::HotkeyAction;
    auto tag = read_tag(j, names);
    if (!tag) return fail(std::move(tag.error()));
    // Index 4 is ActivateProfile, the one alternative with data. Its payload is the bare id
    // string, unlike the trigger action of the same name, whose payload is an object with a
    // profile_id key.
    if (tag->index == 4) {
      auto p = newtype_payload(*tag);
      if (!p) return fail(std::move(p.error()));
      auto id = Codec<std::string>::read(**p);
      if (!id) return fail(std::move(id.error()));
      return A{A::ActivateProfile{std::move(*id)}};
    }
    // Indexes 0 to 3 carry no data, so the payload is checked before the action is built.
    if (auto u = unit_payload(*tag); !u) return fail(std::move(u.error()));
    // The default case stands for index 3, TempReveal, because 4 has already returned. A sixth
    // name would also land here and be read as TempReveal until it gets its own case.
    switch (tag->index) {
      case 0: return A{A::Toggle{}};
      case 1: return A{A::IntensityUp{}};
      case 2: return A{A::IntensityDown{}};
      default: return A{A::TempReveal{}};
    }
  }
  template <class J>
  static J write(const config::HotkeyAction& a) {
    // get_if yields null for every other alternative, so only ActivateProfile is written with a
    // payload.
    if (auto* p = std::get_if<config::HotkeyAction::ActivateProfile>(&a.value))
      return tagged<J>(names[4], J(p->profile_id));
    // The variant's index selects the text: a TempReveal has index 3 and is written as names[3],
    // "TempReveal".
    return J(std::string(names[a.value.index()]));
  }
};

template <>
struct Schema<config::HotkeyBinding> {
  static constexpr std::string_view name = "HotkeyBinding";
  static auto fields() {
    using T = config::HotkeyBinding;
    // The accelerator key is required even for a binding without a shortcut; that state is
    // expressed by an empty string.
    return std::tuple{required<&T::action>("action"), required<&T::accelerator>("accelerator"),
                      required<&T::enabled>("enabled")};
  }
};

// ---- triggers ----
template <>
struct Schema<config::TriggerSource::TimeOfDay> {
  static constexpr std::string_view name = "TimeOfDay";
  static auto fields() { return std::tuple{required<&config::TriggerSource::TimeOfDay::time>("time")}; }
};
template <>
struct Schema<config::TriggerSource::Interval> {
  static constexpr std::string_view name = "Interval";
  static auto fields() { return std::tuple{required<&config::TriggerSource::Interval::every_min>("every_min")}; }
};
template <>
struct Schema<config::TriggerSource::Appearance> {
  static constexpr std::string_view name = "Appearance";
  static auto fields() { return std::tuple{required<&config::TriggerSource::Appearance::dark>("dark")}; }
};
template <>
struct Schema<config::TriggerAction::SetEnabled> {
  static constexpr std::string_view name = "SetEnabled";
  static auto fields() { return std::tuple{required<&config::TriggerAction::SetEnabled::enabled>("enabled")}; }
};
template <>
struct Schema<config::TriggerAction::ActivateProfile> {
  static constexpr std::string_view name = "ActivateProfile";
  static auto fields() {
    // The id sits under a key here because StructUnionCodec reads and writes non-empty
    // alternatives as objects.
    return std::tuple{required<&config::TriggerAction::ActivateProfile::profile_id>("profile_id")};
  }
};
template <>
struct Schema<config::TriggerAction::SetIntensity> {
  static constexpr std::string_view name = "SetIntensity";
  static auto fields() { return std::tuple{required<&config::TriggerAction::SetIntensity::intensity>("intensity")}; }
};
template <>
struct Schema<config::TriggerAction::ForceBreak> {
  static constexpr std::string_view name = "ForceBreak";
  static auto fields() {
    return std::tuple{required<&config::TriggerAction::ForceBreak::duration_min>("duration_min")};
  }
};

// A tagged union whose alternatives are all struct variants (with a schema) or,
// for the empty ones listed in `Units`, unit variants.
template <class Union, class Variant, std::size_t N>
struct StructUnionCodec {
  template <std::size_t I>
  static Result<Union> read_alt(const Tag& tag) {
    using Alt = std::variant_alternative_t<I, Variant>;
    // The branch has to be decided at compile time: an empty alternative such as RemindBreak has
    // no Schema, so the object branch could not be instantiated for it.
    if constexpr (std::is_empty_v<Alt>) {
      if (auto u = unit_payload(tag); !u) return fail(std::move(u.error()));
      return Union{Alt{}};
    } else {
      auto p = struct_payload(tag);
      if (!p) return fail(std::move(p.error()));
      auto r = read_object_form<Alt>(**p);
      if (!r) return fail(std::move(r.error()));
      return Union{std::move(*r)};
    }
  }
  static Result<Union> read(const Json& j, std::span<const std::string_view> names) {
    auto tag = read_tag(j, names);
    if (!tag) return fail(std::move(tag.error()));
    // Holds a failure until the fold below assigns the result of the matching alternative.
    Result<Union> out = fail("");
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((tag->index == I ? (out = read_alt<I>(*tag), 0) : 0), ...);
    }(std::make_index_sequence<N>{});
    return out;
  }
  template <class J>
  static J write(const Union& u, std::span<const std::string_view> names) {
    return std::visit(
        [&](const auto& alt) -> J {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          // The name comes from the variant's index, so a SetIntensity, index 2 of TriggerAction,
          // is written under names[2].
          auto name = names[u.value.index()];
          // The same emptiness test as in read_alt, which keeps both directions agreed on which
          // alternatives are a bare name and which carry an object.
          if constexpr (std::is_empty_v<Alt>) {
            return J(std::string(name));
          } else {
            return tagged<J>(name, write_record<J>(alt));
          }
        },
        u.value);
  }
};

template <>
struct Codec<config::TriggerSource> {
  // The order follows TriggerSource::Value, and the 3 below has to equal its number of
  // alternatives. A smaller number would leave the last ones unmatched in read; a larger one would
  // not compile.
  static constexpr std::array<std::string_view, 3> names{"TimeOfDay", "Interval", "Appearance"};
  using Impl = StructUnionCodec<config::TriggerSource, config::TriggerSource::Value, 3>;
  static Result<config::TriggerSource> read(const Json& j) { return Impl::read(j, names); }
  template <class J>
  static J write(const config::TriggerSource& v) {
    return Impl::write<J>(v, names);
  }
};

template <>
struct Codec<config::TriggerAction> {
  // The order follows TriggerAction::Value. A new alternative needs its name here, a higher count
  // below and, if it has members, a Schema above.
  static constexpr std::array<std::string_view, 5> names{"SetEnabled", "ActivateProfile", "SetIntensity", "RemindBreak",
                                                         "ForceBreak"};
  using Impl = StructUnionCodec<config::TriggerAction, config::TriggerAction::Value, 5>;
  static Result<config::TriggerAction> read(const Json& j) { return Impl::read(j, names); }
  template <class J>
  static J write(const config::TriggerAction& v) {
    return Impl::write<J>(v, names);
  }
};

template <>
struct Schema<config::AutomationTrigger> {
  static constexpr std::string_view name = "AutomationTrigger";
  static auto fields() {
    using T = config::AutomationTrigger;
    // Only enabled has a fallback, true, as in the record's initializer. The source and the action
    // pass through the two codecs above.
    return std::tuple{required<&T::id>("id"), required<&T::name>("name"), defaulted<&T::enabled>("enabled", true),
                      required<&T::trigger>("trigger"), required<&T::action>("action")};
  }
};

// ---- general ----
template <>
struct EnumSchema<config::NoFocusStrategy> {
  static constexpr std::array<std::string_view, 3> names{"KeepLastWindow", "Pause", "DimAll"};
};

template <>
struct Schema<config::GeneralConfig> {
  static constexpr std::string_view name = "GeneralConfig";
  static auto fields() {
    using T = config::GeneralConfig;
    // The fallback of reveal_modifier is a filled optional holding "Ctrl+Alt", so a missing key
    // does not read as an empty modifier. The other three fallbacks repeat the initializers of
    // GeneralConfig; note that pause_on_system_view is the one that falls back to true.
    return std::tuple{required<&T::autostart>("autostart"),
                      required<&T::no_focus_strategy>("no_focus_strategy"),
                      missing_reads_as<&T::reveal_modifier>("reveal_modifier",
                                                            std::string(config::kDefaultRevealModifier)),
                      required<&T::language>("language"),
                      defaulted<&T::follow_system_appearance>("follow_system_appearance", false),
                      defaulted<&T::start_minimized>("start_minimized", false),
                      defaulted<&T::pause_on_system_view>("pause_on_system_view", true)};
  }
};

// ---- root ----
template <>
struct Schema<config::UiThemeConfig> {
  static constexpr std::string_view name = "UiThemeConfig";
  static auto fields() { return std::tuple{defaulted<&config::UiThemeConfig::theme>("theme", "apple")}; }
};

template <>
struct Schema<config::McpConfig> {
  static constexpr std::string_view name = "McpConfig";
  static auto fields() {
    using T = config::McpConfig;
    // "allowedTools" is the one key here spelled differently from its member, so it must not be
    // aligned with the snake_case keys around it. Its fallback is no list at all, which is a
    // different value from an empty list.
    return std::tuple{defaulted<&T::enabled>("enabled", false), defaulted<&T::port>("port", 18788),
                      defaulted<&T::token>("token", ""), defaulted<&T::allowed_tools>("allowedTools", std::nullopt)};
  }
};

template <>
struct Schema<config::AppConfig> {
  static constexpr std::string_view name = "AppConfig";
  static auto fields() {
    using T = config::AppConfig;
    // Settings without a version are taken to have the current kSchemaVersion. The triggers,
    // ui_theme and mcp sections may be absent as a whole and then get the values given here, while
    // the sections from profiles to general are required.
    return std::tuple{defaulted<&T::version>("version", config::kSchemaVersion),
                      required<&T::profiles>("profiles"),
                      required<&T::active_profile_id>("active_profile_id"),
                      required<&T::rules>("rules"),
                      required<&T::displays>("displays"),
                      required<&T::hotkeys>("hotkeys"),
                      required<&T::general>("general"),
                      defaulted<&T::triggers>("triggers", {}),
                      defaulted<&T::ui_theme>("ui_theme", config::UiThemeConfig::defaults()),
                      defaulted<&T::mcp>("mcp", config::McpConfig::defaults())};
  }
};

// ---- displays (written only) ----
template <>
struct Schema<displays::Rect> {
  static constexpr std::string_view name = "Rect";
  static auto fields() {
    using T = displays::Rect;
    // Although these records are only written, json.cpp instantiates read for them as well, so a
    // new member needs a type the codec can also read.
    return std::tuple{required<&T::x>("x"), required<&T::y>("y"), required<&T::width>("width"),
                      required<&T::height>("height")};
  }
};

template <>
struct Schema<displays::DisplayInfo> {
  static constexpr std::string_view name = "DisplayInfo";
  static auto fields() {
    using T = displays::DisplayInfo;
    // The frame is nested through the Rect schema above, and name is the one member that may have
    // no value.
    return std::tuple{required<&T::id>("id"), required<&T::frame>("frame"), required<&T::is_primary>("is_primary"),
                      required<&T::scale_factor>("scale_factor"), optional_field<&T::name>("name")};
  }
};

}  // namespace tessmar::core::json
