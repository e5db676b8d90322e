/*
 * Finds the tray's texts by language and key and fills in their placeholders. Each language is an
 * array parallel to the key list, so a text belongs to its key by position alone. A lookup
 * normalises the language, picks the array, searches the keys in order and returns a copy; the
 * status line is a lookup followed by a replacement.
 */
#include "tray/texts.hpp"

#include <array>

#include "infra/locale/locale.hpp"

namespace tessmar::tray {
namespace {

// A new key needs this count raised and a text at the same index in every set. An initialiser with
// too many texts does not compile, but one with too few leaves empty views at its end, which tr
// answers in English.
constexpr std::size_t kKeyCount = 16;

constexpr std::array<std::string_view, kKeyCount> kKeys{
    "status_on",     "status_off",     "status_paused",    "toggle_on", "toggle_off", "intensity",
    "intensity_up",  "intensity_down", "profiles",         "displays",  "display_n",  "settings",
    "check_updates", "export_logs",    "official_website", "quit",
};

using TextSet = std::array<std::string_view, kKeyCount>;

// In the order of kKeys. "−" is U+2212, "…" U+2026, "·" U+00B7.
constexpr TextSet kEnglish{
    "Dimming · {v}%",    "Dimming off", "Paused",           "Disable dimming", "Enable dimming", "Intensity",
    "Intensity +",       "Intensity −", "Profiles",         "Displays",        "Display {id}",   "Settings…",
    "Check for Updates", "Export Logs", "Official Website", "Quit tessmar",
};
// Texts may move a placeholder but must keep its spelling: replace_all looks for the exact
// characters, so a changed "{v}" would stay visible in the menu.
constexpr TextSet kSimplifiedChinese{
    "调暗中 · {v}%", "调暗已关闭", "已暂停",      "关闭调暗", "开启调暗", "强度",     "强度 +",   "强度 −",
    "预设",          "显示器",     "显示器 {id}", "设置…",    "检查更新", "导出日志", "官方网站", "退出 tessmar",
};
constexpr TextSet kTraditionalChinese{
    "調暗中 · {v}%", "調暗已關閉", "已暫停",      "關閉調暗", "開啟調暗", "強度",     "強度 +",   "強度 −",
    "預設",          "顯示器",     "顯示器 {id}", "設定…",    "檢查更新", "匯出日誌", "官方網站", "結束 tessmar",
};
constexpr TextSet kJapanese{
    "調光中 · {v}%",
    "調光オフ",
    "一時停止中",
    "調光をオフ",
    "調光をオン",
    "強度",
    "強度 +",
    "強度 −",
    "プロファイル",
    "ディスプレイ",
    "ディスプレイ {id}",
    "設定…",
    "アップデートを確認",
    "ログを書き出す",
    "公式サイト",
    "tessmar を終了",
};
constexpr TextSet kFrench{
    "Atténuation · {v}%",
    "Atténuation désactivée",
    "En pause",
    "Désactiver l'atténuation",
    "Activer l'atténuation",
    "Intensité",
    "Intensité +",
    "Intensité −",
    "Profils",
    "Écrans",
    "Écran {id}",
    "Réglages…",
    "Vérifier les mises à jour",
    "Exporter les journaux",
    "Site officiel",
    "Quitter tessmar",
};
constexpr TextSet kGerman{
    "Abdunklung · {v}%",
    "Abdunklung aus",
    "Pausiert",
    "Abdunkeln deaktivieren",
    "Abdunkeln aktivieren",
    "Intensität",
    "Intensität +",
    "Intensität −",
    "Profile",
    "Bildschirme",
    "Bildschirm {id}",
    "Einstellungen…",
    "Nach Updates suchen",
    "Protokolle exportieren",
    "Offizielle Website",
    "tessmar beenden",
};
constexpr TextSet kKorean{
    "디밍 중 · {v}%", "디밍 꺼짐",     "일시 중지됨",   "조명 끄기",    "조명 켜기",       "강도",
    "강도 +",         "강도 −",        "프로필",        "디스플레이",   "디스플레이 {id}", "설정…",
    "업데이트 확인",  "로그 내보내기", "공식 웹사이트", "tessmar 종료",
};
constexpr TextSet kRussian{
    "Затемнение · {v}%",
    "Затемнение выкл",
    "Пауза",
    "Выключить затемнение",
    "Включить затемнение",
    "Интенсивность",
    "Интенсивность +",
    "Интенсивность −",
    "Профили",
    "Дисплеи",
    "Дисплей {id}",
    "Настройки…",
    "Проверить обновления",
    "Экспорт журналов",
    "Официальный сайт",
    "Выйти из tessmar",
};

// Compares exact codes, so a raw setting such as "fr-CA" would get English here; tr normalises
// first. The returned reference is to a constant that lives as long as the program.
const TextSet& text_set(std::string_view code) {
  if (code == "zh-CN") return kSimplifiedChinese;
  if (code == "zh-HK" || code == "zh-TW") return kTraditionalChinese;
  if (code == "fr") return kFrench;
  if (code == "de") return kGerman;
  if (code == "ja") return kJapanese;
  if (code == "ko") return kKorean;
  if (code == "ru") return kRussian;
  return kEnglish;
}

}  // namespace

std::string tr(std::string_view language, std::string_view key) {
  const TextSet& set = text_set(infra::locale::normalize_locale(language));
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    // Every set holds every key; English answers for a set that has none.
    if (kKeys[i] == key) return std::string(set[i].empty() ? kEnglish[i] : set[i]);
  }
  // An unknown key shows up as itself instead of as an empty label.
  return std::string(key);
}

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder matches at every position, so the loop below would never end.
  if (placeholder.empty()) return text;
  // The search goes on behind the inserted value, so a value holding the placeholder is not
  // expanded again. With "{id}" replaced by "{id}{id}", the next search starts at 8, the end of
  // the text.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string status_text(std::string_view language, const core::engine::EngineState& state) {
  if (!state.enabled) return tr(language, "status_off");
  if (state.pause_reason) return tr(language, "status_paused");
  // The intensity is printed as it is, without a limit: 5 gives "5%" and 255 gives "255%".
  return replace_all(tr(language, "status_on"), "{v}", std::to_string(state.intensity));
}

std::string version_text(std::string_view version) { return "tessmar v" + std::string(version); }

}  // namespace tessmar::tray
