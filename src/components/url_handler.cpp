#include "components/url_handler.hpp"

#include <glib.h>

#include "components/desktop_entry.hpp"
#include "components/desktop_paths.hpp"

namespace tessmar::components {

Result<std::filesystem::path> mimeapps_file(const infra::paths::Env& env) {
  auto autostart = autostart_dir(env);  // $XDG_CONFIG_HOME/autostart
  if (!autostart) return fail(autostart.error());
  return autostart->parent_path() / "mimeapps.list";
}

Result<void> register_url_handler(const std::filesystem::path& exe, const infra::paths::Env& env) {
  auto apps = applications_dir(env);
  if (!apps) return fail(apps.error());
  if (auto written = write_desktop_file(*apps / kDesktopFileName, application_entry(exe)); !written)
    return fail("cannot write the desktop entry: " + written.error());

  auto list = mimeapps_file(env);
  if (!list) return fail(list.error());
  GKeyFile* keys = g_key_file_new();
  GError* error = nullptr;
  // A missing file starts empty; an unreadable one is not overwritten.
  if (!g_key_file_load_from_file(keys, list->c_str(),
                                 static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                 &error)) {
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    std::string text = error->message;
    g_error_free(error);
    error = nullptr;
    if (!missing) {
      g_key_file_free(keys);
      return fail("cannot read " + list->string() + ": " + text);
    }
  }
  gchar* current = g_key_file_get_string(keys, "Default Applications", kSchemeMimeType, nullptr);
  const bool same = current != nullptr && std::string_view(current) == kDesktopFileName;
  g_free(current);
  Result<void> result;
  if (!same) {
    g_key_file_set_string(keys, "Default Applications", kSchemeMimeType, kDesktopFileName);
    gsize size = 0;
    gchar* data = g_key_file_to_data(keys, &size, nullptr);
    result = write_desktop_file(*list, std::string_view(data, size));
    g_free(data);
  }
  g_key_file_free(keys);
  return result;
}

}  // namespace tessmar::components
