#pragma once

namespace tallyvane {

class DefaultsStore;

// The one-time move of a sandbox container's preferences and data. Linux has no such container:
// outside a sandboxed run the pass finds nothing to copy and only sets its completion marker.
namespace ContainerMigration {

inline constexpr const char* kMarker = "migration.container.v1";
inline constexpr const char* kSandboxVariable = "APP_SANDBOX_CONTAINER_ID";

// Returns at once inside a sandbox ("APP_SANDBOX_CONTAINER_ID" set, even empty) or once the
// marker is true; otherwise sets the marker. Never fails.
void run(DefaultsStore& defaults);

} // namespace ContainerMigration
} // namespace tallyvane
