#pragma once

#include <string>

namespace tallyvane {

class DefaultsStore;

// The analysis page's choices under "window.models.", read from the defaults on every access (a key
// without a value of its type reads as the default) and written as soon as a picker changes one.
class ModelAnalysisSettings {
public:
    static constexpr const char* kProviderKey = "window.models.provider";
    static constexpr const char* kDaysKey = "window.models.days";
    static constexpr const char* kWorkspaceKey = "window.models.workspace";
    static constexpr const char* kTopicKey = "window.models.analysisTopic";
    static constexpr const char* kWindowKey = "window.models.selectedWindow";
    static constexpr const char* kAlignmentKey = "window.models.alignment";
    static constexpr const char* kDetailKey = "window.models.detailPage";

    explicit ModelAnalysisSettings(DefaultsStore& defaults)
        : m_defaults(defaults)
    {
    }

    std::string provider() const; // a kind's display name, "Codex"
    int days() const; // 1, 7 or 30; 7
    std::string workspace() const; // "analysis", "compare", "activity"
    std::string topic() const; // "consumption", "drivers", "fit"
    std::string selectedWindow() const; // a window title; empty: none chosen
    std::string alignment() const; // "date", "cycle"
    std::string detailPage() const; // "current", "readings", "status"

    void setProvider(const std::string& value);
    // Both at once, in one write of the defaults: a choice of provider clears the chosen window.
    void setProviderAndWindow(const std::string& provider, const std::string& window);
    void setDays(int value);
    void setWorkspace(const std::string& value);
    void setTopic(const std::string& value);
    void setSelectedWindow(const std::string& value);
    void setAlignment(const std::string& value);
    void setDetailPage(const std::string& value);

    // Writes the default over a provider that names no current kind, a day count other than 1, 7
    // or 30, and a workspace or topic no picker offers.
    void validateSettings();

private:
    std::string text(const char* key, const char* fallback) const;
    void setText(const char* key, const std::string& value);

    DefaultsStore& m_defaults;
};

} // namespace tallyvane
