#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "BandwidthCore/AppIdentity.h"
#include "BandwidthCore/BandwidthUISettings.h"
#include "MeterCore/DesktopApplication.h"

class QPushButton;

namespace tallyvane {

class BandwidthModel;

// What the detail window's two buttons do.
struct AppDetailActions {
    // Opens the search page; none: the default browser.
    std::function<void(const QUrl&)> openURL = {};
    // Shows the desktop entry in the file manager; none: FileManagerReveal on the session bus.
    std::function<void(const std::string& path)> reveal = {};
};

// The content of the app detail window: what the row is, its rates and 24-hour totals, its
// desktop entry and its processes. Copies taken when the window is filled; read-only.
class AppDetailView : public QWidget {
    Q_OBJECT
public:
    using Actions = AppDetailActions;

    AppDetailView(AppIdentity identity, BandwidthUISettings settings, Actions actions = {}, QWidget* parent = nullptr);

    QPushButton* searchButton() const { return m_search; }
    QPushButton* revealButton() const { return m_reveal; }

private:
    QPushButton* m_search = nullptr;
    QPushButton* m_reveal = nullptr;
};

// The one app detail window, reused for every row: first 460 × 520 in the middle of the screen,
// then as the user sized and placed it. Each call fills it anew, raises and activates it (a
// Wayland compositor may keep the focus elsewhere). It lives as long as the store.
class AppDetailWindow : public QWidget {
    Q_OBJECT
public:
    // Resolves the row against the desktop's applications and shows it with the store's settings.
    static AppDetailWindow& open(BandwidthModel& store, const AppBandwidth& row);
    // The store's window, if one was opened.
    static AppDetailWindow* existing(BandwidthModel& store);

    explicit AppDetailWindow(QWidget* parent = nullptr);
    void show(const AppIdentity& identity, const BandwidthUISettings& settings, AppDetailActions actions = {});
    AppDetailView* view() const { return m_view; }

    // The applications a row is resolved against; none: this desktop's.
    static void setApplicationSource(std::shared_ptr<const DesktopApplicationSource> source);

private:
    AppDetailView* m_view = nullptr;
};

} // namespace tallyvane
