/*
 * Sets a completion marker in the defaults unless the sandbox variable exists or the marker
 * already reads true.
 */
#include "Tallyvane/Model/ContainerMigration.h"

#include <cstdlib>

#include "Platform/Qt/DefaultsStore.h"

namespace tallyvane::ContainerMigration {

void run(DefaultsStore& defaults)
{
    if (std::getenv(kSandboxVariable) || defaults.boolean(kMarker).value_or(false))
        return;
    defaults.set(kMarker, { true });
}

} // namespace tallyvane::ContainerMigration
