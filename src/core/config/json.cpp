// The kit's entry points for the settings records.
#include "core/config/schemas.hpp"

namespace tessmar::core::json {

// Explicit instantiation emits the code of read, to_tree and to_text for T in this translation
// unit. The last line of the macro supplies its own semicolon, so the uses below carry none.
#define TESSMAR_JSON_RECORD(T)             \
  template Result<T> read<T>(const Json&); \
  template Json to_tree<T>(const T&);      \
  template std::string to_text<T>(const T&);

// Each type may be listed once, since a second explicit instantiation of the same template is an
// error. The list of displays::DisplayInfo has its own line because instantiating the element does
// not instantiate the vector.
TESSMAR_JSON_RECORD(config::Profile)
TESSMAR_JSON_RECORD(config::AnimationConfig)
TESSMAR_JSON_RECORD(config::FocusMode)
TESSMAR_JSON_RECORD(config::ProfileAppearance)
TESSMAR_JSON_RECORD(config::ProfileTemplate)
TESSMAR_JSON_RECORD(config::AppRule)
TESSMAR_JSON_RECORD(config::RuleType)
TESSMAR_JSON_RECORD(config::DisplayConfig)
TESSMAR_JSON_RECORD(config::DisplayMode)
TESSMAR_JSON_RECORD(config::HotkeyAction)
TESSMAR_JSON_RECORD(config::HotkeyBinding)
TESSMAR_JSON_RECORD(config::TriggerSource)
TESSMAR_JSON_RECORD(config::TriggerAction)
TESSMAR_JSON_RECORD(config::AutomationTrigger)
TESSMAR_JSON_RECORD(config::NoFocusStrategy)
TESSMAR_JSON_RECORD(config::GeneralConfig)
TESSMAR_JSON_RECORD(config::UiThemeConfig)
TESSMAR_JSON_RECORD(config::McpConfig)
TESSMAR_JSON_RECORD(config::AppConfig)
TESSMAR_JSON_RECORD(displays::Rect)
TESSMAR_JSON_RECORD(displays::DisplayInfo)
TESSMAR_JSON_RECORD(std::vector<displays::DisplayInfo>)

#undef TESSMAR_JSON_RECORD

}  // namespace tessmar::core::json
