/*
 * Throws the library's type error 302 for a failed strict read.
 */
#include "MeterCore/JsonFields.h"

namespace tallyvane::json_fields {

void fail(const json& where, std::string_view message)
{
    throw json::type_error::create(302, std::string(message), &where);
}

} // namespace tallyvane::json_fields
