#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Tallyvane/Model/MeterWindowCommand.h"
#include "Tallyvane/Window/FrameHost.h"
#include "Tallyvane/Window/MeterPageActions.h"
#include "Tallyvane/Window/MeterSidebar.h"

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QStackedWidget;

namespace tallyvane {

// The content of the main window: the sidebar of pages, places, providers and settings
// categories, and the page chosen by the central model's selection with its title. It answers
// "toggleSidebar" itself and hands "refresh" and "export" to the shown page's actions.
class RootView : public QWidget {
    Q_OBJECT
public:
    // Builds the page widget of a page; the meters' areas supply theirs. Without one a page is an
    // empty page with its title.
    using PageFactory = std::function<QWidget*(FramePage page)>;

    explicit RootView(FrameHost& host, PageFactory pages = {}, QWidget* parent = nullptr);

    // Reads the host's state again: call on every change of the selection, the settings section,
    // the models page, the places or the presentation.
    void reload();
    // What a page offers to the Refresh and Export commands; pages without an entry offer neither.
    void setPageActions(FramePage page, MeterPageActions actions);
    void handleCommand(MeterWindowCommand command);

    // The window toolbar's Refresh and Export CSV buttons, visible while the page offers them.
    QAction* refreshAction() const { return m_refresh; }
    QAction* exportAction() const { return m_export; }
    // The shown page's own button, first in the toolbar; hidden when the page offers none.
    QAction* primaryAction() const { return m_primary; }

    QListWidget* sidebar() const { return m_sidebar; }
    bool sidebarShown() const;
    bool loading() const;
    QString pageTitle() const;
    FramePage shownPage() const { return m_page; }
    QWidget* currentPage() const;
    // The identifiers of the sidebar's rows, in order; and the highlighted one (empty for none).
    std::vector<std::string> rowIdentifiers() const;
    std::string highlightedRow() const;
    // Picks a row as a click on it does.
    void pickRow(const std::string& identifier);

signals:
    void pageTitleChanged(const QString& title);

private:
    void reloadOnce();
    void queuePick(QListWidgetItem* item);
    void rebuildSidebar(const FrameState& state);
    void showPage(FramePage page);
    void applyPageActions();
    // Sets the Refresh and Export icons once either button is shown and the icons are not current.
    void applyToolbarIcons();

    FrameHost& m_host;
    PageFactory m_pageFactory;
    std::map<FramePage, QWidget*> m_pages;
    std::map<FramePage, MeterPageActions> m_actions;
    FramePage m_page = FramePage::overview;
    bool m_sidebarShown = true;
    bool m_rebuilding = false;
    bool m_reloading = false;
    bool m_reloadAgain = false;
    std::optional<std::string> m_pendingPick;

    QSplitter* m_splitter;
    QStackedWidget* m_sidebarStack;
    QListWidget* m_sidebar;
    QStackedWidget* m_detailStack;
    QLabel* m_title;
    QStackedWidget* m_pageStack;
    QAction* m_refresh;
    QAction* m_export;
    QAction* m_primary;
    // The toolbar's icons wait for the palette or for a first button to show them.
    bool m_toolbarIconsStale = true;
};

} // namespace tallyvane
