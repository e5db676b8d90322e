/*
 * Instantiates the JSON reader for ImportedConfig from its schema.
 */
#include "core/ops/imported_config_schema.hpp"

namespace tessmar::core::json {

template Result<ops::ImportedConfig> read<ops::ImportedConfig>(const Json&);

}  // namespace tessmar::core::json
