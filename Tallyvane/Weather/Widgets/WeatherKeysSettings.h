#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "MeterCore/Date.h"
#include "WeatherCore/WeatherSource.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tallyvane {

class AppModel;
class WeatherStore;

// The settings pane where the user adds a key of a keyed forecast source: paste it, test it with
// one live request for the configured place, and keep it in the keyring only when a forecast came
// back; or remove a kept key. "Get a free key" opens the provider's sign-up page; when the
// application becomes active again within 30 minutes with a plausible key on the clipboard, the
// pane offers to use it (the clipboard is read only then, and never logged). The tests run on the
// weather store, which outlives the pane; the pane only shows their outcome. Main thread only.
class WeatherKeysSettings : public QWidget {
    Q_OBJECT
public:
    static constexpr double kClipboardWindowSeconds = 1800;

    WeatherKeysSettings(AppModel& model, WeatherStore& store, QWidget* parent = nullptr);

    // What the pane shows; for its tests.
    bool savedKnown() const { return m_savedKnown; }
    bool isSaved(WeatherSource source) const { return m_saved.contains(source); }
    std::optional<WeatherSource> testing() const { return m_testing; }
    std::optional<WeatherSource> offeredSource() const;
    QString statusValue(WeatherSource source) const;
    std::optional<QString> statusLine(WeatherSource source) const;

    // The actions of the pane's buttons.
    void testAndSave(WeatherSource source);
    void openSignUp(WeatherSource source);
    void removeKey(WeatherSource source);
    void useCopiedKey();
    void dismissCopiedKey();
    // Runs each time the application becomes active.
    void checkClipboard();

    // The keys typed and not yet saved, per source; a view that makes the pane anew hands them
    // back so leaving it does not lose them.
    const std::map<WeatherSource, std::string>& entered() const { return m_entered; }
    void setEntered(std::map<WeatherSource, std::string> entered);

protected:
    // Return in a key field does nothing: no default button is pressed for an untested key.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Copied {
        WeatherSource source;
        std::string key;
    };
    struct Pending {
        WeatherSource source;
        Date since;
    };

    void rebuild();
    void updateStatuses();
    QWidget* sourceSection(WeatherSource source);
    void updateTestButtons();
    void tested(WeatherSource source, bool saved, const QString& status);

    AppModel& m_model;
    WeatherStore& m_store;
    std::map<WeatherSource, std::string> m_entered;
    std::map<WeatherSource, QString> m_status;
    std::optional<WeatherSource> m_testing;
    std::optional<Copied> m_copied;
    std::optional<Pending> m_pending;
    std::set<WeatherSource> m_saved;
    bool m_savedKnown = false;
    QPointer<QWidget> m_content;
    std::map<WeatherSource, std::pair<QPointer<QLineEdit>, QPointer<QPushButton>>> m_keyRows;
    std::map<WeatherSource, QPointer<QLabel>> m_statusLabels;
};

} // namespace tallyvane
