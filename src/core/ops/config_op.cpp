/*
 * Maps the alternative an edit holds to its JSON name by variant index, and instantiates the
 * ConfigOp reader.
 */
#include "core/ops/config_op.hpp"

#include "core/ops/config_op_schema.hpp"

namespace tessmar::core::ops {

std::string_view ConfigOp::name() const { return json::Codec<ConfigOp>::names[value.index()]; }

}  // namespace tessmar::core::ops

namespace tessmar::core::json {

template Result<ops::ConfigOp> read<ops::ConfigOp>(const Json&);

}  // namespace tessmar::core::json
