#pragma once
// The locale commands of the settings window: "normalize_locale" (one of the
// page's languages for a tag) and "detect_system_language" (the language of
// the user's locale), both on the program's language codes.

#include <memory>

#include "ipc/command_services.hpp"

namespace tessmar::ipc {

std::shared_ptr<LocaleService> make_locale_service();

}  // namespace tessmar::ipc
