#include "Tallyvane/Window/RootView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Window/SidebarRowWidget.h"

namespace tallyvane {

namespace {

constexpr int kRowIdentifier = Qt::UserRole;

QProgressBar* busyIndicator(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(120);
    return bar;
}

// An empty page with its title, until the meter's own page takes its place.
QWidget* emptyPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    new QVBoxLayout(page);
    return page;
}

} // namespace

RootView::RootView(FrameHost& host, PageFactory pages, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_pageFactory(std::move(pages))
    , m_splitter(new QSplitter(Qt::Horizontal, this))
    , m_sidebarStack(new QStackedWidget(m_splitter))
    , m_sidebar(new QListWidget(m_sidebarStack))
    , m_detailStack(new QStackedWidget(m_splitter))
    , m_title(new QLabel(this))
    , m_pageStack(new QStackedWidget(this))
    , m_refresh(new QAction(QStringLiteral("Refresh"), this))
    , m_export(new QAction(QStringLiteral("Export CSV"), this))
    , m_primary(new QAction(this))
{
    // Only the width: the window holds the least height, and a menu bar inside the window takes its
    // share of it, so a root as tall as the window would run below the window's bottom edge.
    setMinimumWidth(820);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // Sidebar column: a bare progress indicator until the meters exist, then the list.
    auto* sidebarLoading = new QWidget(m_sidebarStack);
    auto* sidebarLoadingLayout = new QVBoxLayout(sidebarLoading);
    sidebarLoadingLayout->addWidget(busyIndicator(sidebarLoading), 0, Qt::AlignCenter);
    m_sidebarStack->addWidget(sidebarLoading);
    m_sidebarStack->addWidget(m_sidebar);
    m_sidebarStack->setMinimumWidth(170);
    m_sidebarStack->setMaximumWidth(240);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setBackgroundRole(QPalette::Window);
    // A click, the arrow keys (the current row follows them) and Return all pick a row.
    connect(m_sidebar, &QListWidget::itemClicked, this, &RootView::queuePick);
    connect(m_sidebar, &QListWidget::itemActivated, this, &RootView::queuePick);
    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!m_rebuilding)
            queuePick(item);
    });

    // Detail column: "Loading meters…" until the meters exist, then the title over the page.
    auto* detailLoading = new QWidget(m_detailStack);
    auto* detailLoadingLayout = new QVBoxLayout(detailLoading);
    detailLoadingLayout->addStretch(1);
    detailLoadingLayout->addWidget(busyIndicator(detailLoading), 0, Qt::AlignHCenter);
    detailLoadingLayout->addWidget(
        new QLabel(QStringLiteral("Loading meters\u2026"), detailLoading), 0, Qt::AlignHCenter);
    detailLoadingLayout->addStretch(1);
    m_detailStack->addWidget(detailLoading);
    auto* detail = new QWidget(m_detailStack);
    auto* detailLayout = new QVBoxLayout(detail);
    m_title->setFont(TextStyles::font(TextStyle::headline));
    m_title->setTextFormat(Qt::PlainText);
    // The page's title with its Refresh and Export CSV buttons on the right.
    auto* header = new QHBoxLayout;
    header->addWidget(m_title, 1);
    auto* toolbar = new QToolBar(detail);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addAction(m_primary);
    toolbar->addAction(m_refresh);
    toolbar->addAction(m_export);
    // Shown once the page on show offers them.
    m_refresh->setVisible(false);
    m_export->setVisible(false);
    header->addWidget(toolbar);
    detailLayout->addLayout(header);
    detailLayout->addWidget(m_pageStack, 1);
    m_detailStack->addWidget(detail);

    m_splitter->addWidget(m_sidebarStack);
    m_splitter->addWidget(m_detailStack);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(1, false);
    m_splitter->setSizes({ 200, 620 });

    PaletteFollower::follow(*this, PaletteFollower::Aspect::symbol, [this] {
        m_toolbarIconsStale = true;
        applyToolbarIcons();
    });
    m_refresh->setToolTip(QStringLiteral("Refresh current readings (Ctrl+R)"));
    m_export->setToolTip(QStringLiteral("Export the current selection as CSV (Shift+Ctrl+E)"));
    connect(m_refresh, &QAction::triggered, this, [this] { m_actions[m_page].handle(MeterWindowCommand::refresh); });
    connect(
        m_export, &QAction::triggered, this, [this] { m_actions[m_page].handle(MeterWindowCommand::exportSelection); });
    connect(m_primary, &QAction::triggered, this, [this] {
        // A copy: the page publishes its new title from inside the trigger.
        if (const auto primary = m_actions[m_page].primary; primary && primary->trigger)
            primary->trigger();
    });
    reload();
}

void RootView::reload()
{
    // The host announces each change as it is made, and an announcement reloads the frame: a reload
    // asked for while one runs is done once that one ends, with the state as it then stands.
    if (m_reloading) {
        m_reloadAgain = true;
        return;
    }
    m_reloading = true;
    do {
        m_reloadAgain = false;
        reloadOnce();
    } while (m_reloadAgain);
    m_reloading = false;
}

void RootView::reloadOnce()
{
    FrameState state = m_host.frameState();
    // "accounts" never stays in the selection: it opens the settings on that category.
    if (const auto section = MeterSidebar::settingsAlias(state.selection)) {
        m_host.openSettings(*section);
        state = m_host.frameState();
    }
    const bool ready = m_host.presentationReady();
    m_sidebarStack->setCurrentIndex(ready ? 1 : 0);
    m_detailStack->setCurrentIndex(ready ? 1 : 0);
    if (!ready)
        return;
    rebuildSidebar(state);
    showPage(MeterSidebar::page(state.selection));
    const QString title = QString::fromStdString(MeterSidebar::pageTitle(state));
    if (title != m_title->text()) {
        m_title->setText(title);
        emit pageTitleChanged(title);
    }
}

void RootView::rebuildSidebar(const FrameState& state)
{
    m_rebuilding = true;
    m_sidebar->clear();
    const std::string selected = MeterSidebar::selectedRow(state);
    const auto sections = MeterSidebar::rows(state);
    for (std::size_t s = 0; s < sections.size(); ++s) {
        if (s > 0) {
            auto* gap = new QListWidgetItem(m_sidebar);
            gap->setFlags(Qt::NoItemFlags);
            gap->setSizeHint(QSize(0, 12));
        }
        for (const auto& row : sections[s]) {
            auto* item = new QListWidgetItem(m_sidebar);
            item->setData(kRowIdentifier, QString::fromStdString(row.id));
            item->setData(Qt::AccessibleTextRole, QString::fromStdString(row.title));
            auto* widget = new SidebarRowWidget(row, m_sidebar);
            item->setSizeHint(widget->sizeHint());
            m_sidebar->setItemWidget(item, widget);
            if (row.id == selected)
                m_sidebar->setCurrentItem(item);
        }
    }
    m_rebuilding = false;
}

void RootView::showPage(FramePage page)
{
    m_page = page;
    auto& widget = m_pages[page];
    if (!widget) {
        QWidget* content = m_pageFactory ? m_pageFactory(page) : nullptr;
        if (!content)
            content = emptyPage(m_pageStack);
        if (page == FramePage::overview) {
            // The overview scrolls, padded by 16 on every edge.
            auto* scroll = new QScrollArea(m_pageStack);
            makeScrollingPage(*scroll);
            if (content->layout())
                content->layout()->setContentsMargins(16, 16, 16, 16);
            scroll->setWidget(content);
            widget = scroll;
        } else {
            widget = content;
        }
        m_pageStack->addWidget(widget);
    }
    m_pageStack->setCurrentWidget(widget);
    applyPageActions();
}

void RootView::setPageActions(FramePage page, MeterPageActions actions)
{
    m_actions[page] = std::move(actions);
    if (page == m_page)
        applyPageActions();
}

// Both icons come from the desktop's icon theme, which Qt reads in full the first time any theme
// icon is asked for. The overview shows neither button, so a start on it leaves that read to the
// first page that shows one.
void RootView::applyToolbarIcons()
{
    if (!m_toolbarIconsStale || !(m_refresh->isVisible() || m_export->isVisible()))
        return;
    m_toolbarIconsStale = false;
    m_refresh->setIcon(Symbols::icon("arrow.clockwise"));
    m_export->setIcon(Symbols::icon("square.and.arrow.up"));
}

void RootView::applyPageActions()
{
    const MeterPageActions& actions = m_actions[m_page];
    m_refresh->setVisible(bool(actions.refresh));
    m_refresh->setEnabled(actions.windowCanRefresh());
    m_export->setVisible(bool(actions.exportCSV));
    m_export->setEnabled(actions.windowCanExport());
    applyToolbarIcons();
    m_primary->setVisible(actions.primary.has_value());
    m_primary->setText(actions.primary ? QString::fromStdString(actions.primary->title) : QString());
    m_host.setWindowCanRefresh(actions.windowCanRefresh());
    m_host.setWindowCanExport(actions.windowCanExport());
}

void RootView::handleCommand(MeterWindowCommand command)
{
    if (command == MeterWindowCommand::toggleSidebar) {
        m_sidebarShown = !m_sidebarShown;
        m_sidebarStack->setVisible(m_sidebarShown);
        return;
    }
    m_actions[m_page].handle(command);
}

bool RootView::sidebarShown() const
{
    return m_sidebarShown;
}

bool RootView::loading() const
{
    return m_detailStack->currentIndex() == 0;
}

QString RootView::pageTitle() const
{
    return m_title->text();
}

QWidget* RootView::currentPage() const
{
    return m_pageStack->currentWidget();
}

std::vector<std::string> RootView::rowIdentifiers() const
{
    std::vector<std::string> ids;
    for (int i = 0; i < m_sidebar->count(); ++i) {
        const QString id = m_sidebar->item(i)->data(kRowIdentifier).toString();
        if (!id.isEmpty())
            ids.push_back(id.toStdString());
    }
    return ids;
}

std::string RootView::highlightedRow() const
{
    const auto selected = m_sidebar->selectedItems();
    return selected.isEmpty() ? std::string() : selected.first()->data(kRowIdentifier).toString().toStdString();
}

// Queued: picking a row rebuilds the list, which must not happen inside the list's own signal.
// Signals of one gesture (a click moves the current row too) make one pick.
void RootView::queuePick(QListWidgetItem* item)
{
    const QString id = item ? item->data(kRowIdentifier).toString() : QString();
    if (id.isEmpty())
        return;
    const bool queued = m_pendingPick.has_value();
    m_pendingPick = id.toStdString();
    if (!queued)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const auto pending = std::exchange(m_pendingPick, std::nullopt))
                    pickRow(*pending);
            },
            Qt::QueuedConnection);
}

void RootView::pickRow(const std::string& identifier)
{
    const SidebarPick pick = MeterSidebar::selectRow(m_host.frameState(), identifier);
    if (pick.modelsPage)
        m_host.setModelsPage(*pick.modelsPage);
    if (pick.openSettings)
        m_host.openSettings(*pick.openSettings);
    if (pick.selection)
        m_host.setSelection(*pick.selection);
    if (pick.selectLocation)
        m_host.selectLocation(*pick.selectLocation);
    reload();
}

} // namespace tallyvane
