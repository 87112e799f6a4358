/*
 * Builds the main window's menu bar and turns each chosen item into a call on the window, a page
 * selection in the model or a command announced through AppEvents. The constructor builds the
 * menus in the order they appear, and only then watches the model and the window. Both watches,
 * and the opening of a menu, end in validate, which works out afresh which of the export, refresh
 * and close items are enabled. Items for the developer exist only when their callbacks were given.
 */
#include "Tallyvane/App/MainMenu.h"

#include <array>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "Tallyvane/App/MainWindow.h"
#include "Tallyvane/App/ReviewAppearance.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthStatusItem.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/Widgets/ModelsStatusItem.h"
#include "Tallyvane/System/Widgets/SystemMenuController.h"
#include "Tallyvane/Weather/Widgets/WeatherStatusItem.h"

namespace tallyvane {

namespace {

// The editing commands go to whichever widget has the keyboard focus, as far as it has them.
void sendToFocus(const char* slot)
{
    // The slot is looked up by name at run time, so a focused widget without it, such as a button
    // asked to paste, is left alone. With no focused widget nothing is sent.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

} // namespace

// The window is the parent, so the menu object goes with it and m_window stays valid throughout.
// The menus must be built before the first validate, which uses m_export, m_refresh and m_close
// without a null check.
MainMenu::MainMenu(MainWindow& window, AppModel& model, AppEvents& events, std::optional<DeveloperItems> developer)
    : QObject(&window)
    , m_window(window)
    , m_model(model)
    , m_events(events)
    , m_developer(std::move(developer))
{
    buildApplicationMenu();
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildWindowMenu();
    // Only these two fields bear on the items; other model changes are passed over. The window's
    // part of the condition comes through the event filter.
    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::windowCanExport || field == AppModelField::windowCanRefresh)
            validate();
    });
    m_window.installEventFilter(this);
    validate();
}

// Only observes: the base class answers false, so the window still receives each event.
bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        validate();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QMenu* MainMenu::addMenu(const QString& title)
{
    QMenu* menu = m_window.menuBar()->addMenu(title);
    // Checked again as the menu opens, so it never shows a state older than the click.
    connect(menu, &QMenu::aboutToShow, this, &MainMenu::validate);
    return menu;
}

// An empty key sequence, the default, leaves the item without a shortcut. The menu owns the
// action; callers keep the pointer only for items that validate switches.
QAction* MainMenu::addItem(QMenu* menu, const QString& title, std::function<void()> action, const QKeySequence& keys)
{
    QAction* item = menu->addAction(title);
    item->setShortcut(keys);
    connect(item, &QAction::triggered, this, std::move(action));
    return item;
}

// The page is chosen first, then the window is brought up, so this also works from a closed
// window, whose content showMainWindow builds again.
void MainMenu::showPage(const std::string& page)
{
    m_model.setSelection(page);
    m_window.showMainWindow();
}

void MainMenu::buildApplicationMenu()
{
    QMenu* menu = addMenu(QStringLiteral("Tallyvane"));
    addItem(menu, QStringLiteral("About Tallyvane"), [this] {
        QMessageBox::about(&m_window, QStringLiteral("About Tallyvane"),
            QStringLiteral("Tallyvane keeps weather, bandwidth, AI allowances and this computer's own "
                           "figures up to date."));
    });
    menu->addSeparator();
    // Ctrl+0 belongs to this item alone: Qt answers a key shared by two items with neither.
    addItem(
        menu, QStringLiteral("Open Tallyvane"), [this] { showWindow(); }, QKeySequence(Qt::CTRL | Qt::Key_0));
    addItem(
        menu, QStringLiteral("Settings\u2026"), [this] { showSettings(); }, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addItem(menu, QStringLiteral("Set Up Tallyvane\u2026"), [this] { showSetup(); });
    menu->addSeparator();
    // Hiding sends no close event, so unlike Close Window it neither saves the frame nor releases
    // the pages.
    addItem(
        menu, QStringLiteral("Hide Tallyvane"), [this] { m_window.hide(); }, QKeySequence(Qt::CTRL | Qt::Key_H));
    menu->addSeparator();
    addItem(
        menu, QStringLiteral("Quit Tallyvane"), [] { QApplication::quit(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void MainMenu::buildFileMenu()
{
    QMenu* menu = addMenu(QStringLiteral("File"));
    m_export = addItem(
        menu, QStringLiteral("Export Current Selection as CSV\u2026"),
        [this] { postWindowCommand(MeterWindowCommand::exportSelection); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    menu->addSeparator();
    // Goes through the window's closeEvent, which saves the frame and then drops the content.
    m_close = addItem(
        menu, QStringLiteral("Close Window"), [this] { closeWindow(); }, QKeySequence(Qt::CTRL | Qt::Key_W));
}

void MainMenu::buildEditMenu()
{
    struct Command {
        const char* title;
        const char* slot;
        Qt::Key key;
    };
    // The second column must match the widgets' slot names exactly, as sendToFocus finds them by
    // name. Each action keeps only the pointer, which stays valid because string literals live as
    // long as the program.
    static constexpr std::array<Command, 5> kCommands { {
        { "Undo", "undo", Qt::Key_Z },
        { "Cut", "cut", Qt::Key_X },
        { "Copy", "copy", Qt::Key_C },
        { "Paste", "paste", Qt::Key_V },
        { "Select All", "selectAll", Qt::Key_A },
    } };
    QMenu* menu = addMenu(QStringLiteral("Edit"));
    for (const auto& command : kCommands)
        addItem(
            menu, QString::fromLatin1(command.title), [slot = command.slot] { sendToFocus(slot); },
            QKeySequence(Qt::CTRL | command.key));
}

void MainMenu::buildViewMenu()
{
    // The position gives the key and the text is both the page's id and, capitalised, its title:
    // "weather" at index 1 becomes "Weather" on Ctrl+2. The digit keys are consecutive, so this
    // holds for up to nine pages.
    static constexpr std::array<const char*, 5> kPages { "overview", "weather", "bandwidth", "models", "system" };
    QMenu* menu = addMenu(QStringLiteral("View"));
    for (std::size_t index = 0; index < kPages.size(); ++index) {
        QString title = QString::fromLatin1(kPages[index]);
        title[0] = title[0].toUpper();
        addItem(
            menu, title, [this, page = std::string(kPages[index])] { showPage(page); },
            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + int(index))));
    }
    menu->addSeparator();
    addItem(
        menu, QStringLiteral("Toggle Sidebar"), [this] { postWindowCommand(MeterWindowCommand::toggleSidebar); },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    m_refresh = addItem(
        menu, QStringLiteral("Refresh Current Readings"), [this] { refreshSelection(); },
        QKeySequence(Qt::CTRL | Qt::Key_R));
}

void MainMenu::buildWindowMenu()
{
    QMenu* menu = addMenu(QStringLiteral("Window"));
    // The same action as Open Tallyvane, left without a key so that Ctrl+0 stays unambiguous.
    addItem(menu, QStringLiteral("Tallyvane"), [this] { showWindow(); });
    // The developer actions dereference m_developer without asking, which holds because their
    // items are made only here.
    if (m_developer)
        addDeveloperItems(menu);
}

void MainMenu::addDeveloperItems(QMenu* menu)
{
    // Each pair is the title shown and the id handed to toggleDropdown. The id is copied into the
    // action.
    static constexpr std::array<std::pair<const char*, const char*>, 3> kMeters { {
        { WeatherStatusItem::kName, "weather" },
        { BandwidthStatusItem::kName, "bandwidth" },
        { ModelsStatusItem::kName, "models" },
    } };
    for (const auto& [name, id] : kMeters)
        addItem(menu, QString::fromUtf8(name), [this, id = std::string(id)] { openMeter(id); });
    addItem(menu, QString::fromUtf8(SystemMenuController::kName), [this] { openSystemMeter(); });
    addItem(menu, QStringLiteral("Export Dropdown Images"), [this] { m_developer->exportDropdownImages(); });

    menu->addSeparator();
    // The titles hold a middle dot, which is not ASCII, so they are read as UTF-8.
    static constexpr std::array<std::pair<const char*, ReviewAppearance>, 4> kAppearances { {
        { "Review \u00b7 Light", ReviewAppearance::light },
        { "Review \u00b7 Dark", ReviewAppearance::dark },
        { "Review \u00b7 Increased contrast light", ReviewAppearance::increasedContrastLight },
        { "Review \u00b7 Increased contrast dark", ReviewAppearance::increasedContrastDark },
    } };
    for (const auto& [title, appearance] : kAppearances)
        addItem(menu, QString::fromUtf8(title), [this, appearance] { inspectAppearance(appearance); });

    menu->addSeparator();
    static constexpr std::array<SizeReview, 4> kSizes { {
        { "Overview \u00b7 Narrow", kNarrowReview, true },
        { "Overview \u00b7 Standard", kStandardReview, true },
        { "Current page \u00b7 Narrow", kNarrowReview, false },
        { "Current page \u00b7 Standard", kStandardReview, false },
    } };
    for (const auto& review : kSizes)
        addItem(menu, QString::fromUtf8(review.title), [this, review] { inspectOverview(review); });
}

void MainMenu::showWindow()
{
    m_window.showMainWindow();
}

void MainMenu::showSettings()
{
    showPage("settings");
}

void MainMenu::showSetup()
{
    // Until the callback is set, choosing the item does nothing.
    if (onSetUp)
        onSetUp();
}

void MainMenu::closeWindow()
{
    m_window.close();
}

void MainMenu::refreshSelection()
{
    postWindowCommand(MeterWindowCommand::refresh);
}

void MainMenu::postWindowCommand(MeterWindowCommand command)
{
    // The menu does not know the page; whoever is connected to the signal acts on it.
    emit m_events.meterWindowCommand(command);
}

void MainMenu::openMeter(const std::string& id)
{
    m_developer->toggleDropdown(id);
}

void MainMenu::openSystemMeter()
{
    m_developer->toggleDropdown("system");
}

void MainMenu::inspectAppearance(ReviewAppearance appearance)
{
    // The palette applies to the whole application, not just this window, and stays until another
    // is set.
    QApplication::setPalette(reviewPalette(appearance));
    // Pages take some colours when they are built: the window's are built again under the new
    // palette, on the same page and at the same size.
    delete m_window.takeCentralWidget();
    // Finds no central widget and so builds the content anew, even when the window had been closed
    // and there was nothing to delete.
    m_window.showMainWindow();
}

void MainMenu::inspectOverview(const SizeReview& review)
{
    // "Overview · Narrow" switches to the overview and sets 820 by 600; "Current page · Narrow"
    // sets the same size and leaves the selection as it is.
    if (review.overview)
        m_model.setSelection("overview");
    // The window's own area (the menu bar lies inside it here); a maximised window is let go first,
    // as it keeps the screen's size.
    m_window.setWindowState(m_window.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    m_window.resize(review.size);
    m_window.showMainWindow();
}

void MainMenu::validate()
{
    const bool active = m_window.isActiveWindow();
    // Disabling an action also silences its shortcut, so Ctrl+R does nothing on a page that cannot
    // refresh. Closing asks only for a visible window, so it stays available while another window
    // is active.
    m_export->setEnabled(active && m_model.state().windowCanExport);
    m_refresh->setEnabled(active && m_model.state().windowCanRefresh);
    m_close->setEnabled(m_window.isVisible());
}

} // namespace tallyvane
