/*
 * Registers the program for its URL scheme in two steps: it writes the desktop entry, then names
 * that entry as the scheme's default in mimeapps.list. The entry comes first, so the default does
 * not name a file that could not be written. The list is loaded, changed in one key and written
 * back whole.
 */
#include "components/url_handler.hpp"

#include <glib.h>

#include <string_view>

#include "components/desktop_entry.hpp"
#include "components/desktop_paths.hpp"
#include "components/glib_handles.hpp"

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
  KeyFilePtr keys(g_key_file_new());
  GErrorHolder error;
  // A missing file starts empty; an unreadable one is not overwritten.
  if (!g_key_file_load_from_file(keys.get(), list->c_str(),
                                 static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
                                 error.out()) &&
      !g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT))
    return fail("cannot read " + list->string() + ": " + error.message("unreadable"));
  // Null when the group or key is absent, which then counts as not registered.
  GCharPtr current(g_key_file_get_string(keys.get(), "Default Applications", kSchemeMimeType, nullptr));
  // Already the default: the list is left untouched, so repeated launches do not rewrite the
  // user's file. Another program's entry is replaced.
  if (current && std::string_view(current.get()) == kDesktopFileName) return {};
  g_key_file_set_string(keys.get(), "Default Applications", kSchemeMimeType, kDesktopFileName);
  gsize size = 0;
  GCharPtr data(g_key_file_to_data(keys.get(), &size, nullptr));
  return write_desktop_file(*list, std::string_view(data.get(), size));
}

}  // namespace tessmar::components
