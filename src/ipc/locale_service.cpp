/*
 * Answers the locale commands by handing them to the locale functions. The service has no fields,
 * so each answer depends only on the argument and on what those functions read.
 */
#include "ipc/locale_service.hpp"

#include "infra/locale/locale.hpp"

namespace tessmar::ipc {
namespace {

class SystemLocale final : public LocaleService {
 public:
  Result<std::string> normalize_locale(std::string_view locale) override {
    return infra::locale::normalize_locale(locale);
  }
  Result<std::string> detect_system_language() override { return infra::locale::detect_system_language(); }
};

}  // namespace

std::shared_ptr<LocaleService> make_locale_service() { return std::make_shared<SystemLocale>(); }

}  // namespace tessmar::ipc
