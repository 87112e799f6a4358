#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallyvane {

// A desktop application as its XDG desktop entry describes it.
struct DesktopApplication {
    std::string id; // the entry's file name without ".desktop" ("org.gnome.Maps")
    std::string path; // of the .desktop file
    std::string name; // "Name"
    std::optional<std::string> exec; // "Exec"
    std::optional<std::string> startupWMClass; // "StartupWMClass"
    std::optional<std::string> icon; // "Icon"
    bool operator==(const DesktopApplication&) const = default;
};

// The running and installed desktop applications; one implementation per platform.
class DesktopApplicationSource {
public:
    virtual ~DesktopApplicationSource() = default;
    // The application the process belongs to, if it runs as one.
    virtual std::optional<DesktopApplication> running(std::int64_t pid) const = 0;
    // Every running application once, in the platform's order.
    virtual std::vector<DesktopApplication> running() const = 0;
    // The installed entry whose file is named `fileName` + ".desktop": the system's folders first,
    // then the user's. `fileName` is one plain path component.
    virtual std::optional<DesktopApplication> installed(const std::string& fileName) const = 0;
};

} // namespace tallyvane
