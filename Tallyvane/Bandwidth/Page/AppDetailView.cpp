/*
 * Builds the app detail window and keeps one per store. AppDetailWindow::open() finds or creates
 * the window, resolves the row against the shared application source and calls show(), which
 * replaces the old AppDetailView with a new one. The view lays out everything in its constructor,
 * from header to process list, and has no way to update itself: new figures need another open() or
 * show(). The store reaches its window through a named holder object among its children.
 */
#include "Tallyvane/Bandwidth/Page/AppDetailView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "BandwidthCore/AppIdentityResolver.h"
#include "Platform/Linux/DesktopApplications.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Bandwidth/Page/AppDetailContent.h"
#include "Tallyvane/Bandwidth/Page/FileManagerReveal.h"
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/LineCappedLabel.h"
#include "Tallyvane/Kit/RoundedPanel.h"

namespace tallyvane {

namespace {

// An unknown key gives an invalid QColor. The colour is resolved on each call, which is why the
// widgets below are handed functions that call this rather than finished colours.
QColor paletteColor(const std::string& key)
{
    const auto* named = MeterChartStyle::byKey(key);
    return named ? named->resolve() : QColor();
}

// The kit's drawings of the header's symbols: one-colour shapes, so the kind's tint is what tells
// a system service, an app and an unknown process apart at a glance.
std::string_view headerSymbol(const std::string& symbol)
{
    if (symbol == "gearshape.2")
        return "gearshape.fill";
    if (symbol == "app.badge")
        return "square.grid.2x2.fill";
    return "questionmark.circle";
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A tile of one figure on its colour at low opacity, outlined in the same colour.
class DetailMetric : public RoundedPanel {
public:
    // The colour functions capture the key by value: `metric` refers to an element of a list that
    // is gone once the view's constructor returns, while the panel lives on.
    DetailMetric(const AppDetailContent::Metric& metric, QWidget* parent)
        : RoundedPanel({ 6, [key = metric.colorKey] { return withAlpha(paletteColor(key), 0.16f); },
                           [key = metric.colorKey] { return withAlpha(paletteColor(key), 0.18f); }, 1 },
            parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 6, 8, 6);
        column->setSpacing(3);
        column->addWidget(PageWidgets::label(metric.title, TextStyle::caption2, Tone::secondary, this, QFont::Medium));
        // One line that shrinks to three quarters of its size before it is cut.
        auto* value = ElidedLabel::inRow(QString::fromStdString(metric.value), TextStyle::caption, Tone::primary,
            QString::fromStdString(metric.title), this, QFont::DemiBold);
        value->setSmallestScale(0.75);
        column->addWidget(value);
    }
};

// A card's heading: semibold capitals in the secondary colour.
class DetailSectionTitle : public QLabel {
public:
    DetailSectionTitle(const std::string& title, QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(QString::fromStdString(title));
        setWordWrap(true);
        TextStyles::apply(*this, TextStyle::caption, Tone::secondary, QFont::DemiBold);
        QFont shown = font();
        shown.setCapitalization(QFont::AllUppercase);
        setFont(shown);
    }
};

// Returns the outer panel for the page and sets `column` to the layout inside it, where the caller
// adds the card's content. Each call overwrites `column`, so a card must be filled before the next
// one is made.
QWidget* card(const std::string& title, QWidget* parent, QVBoxLayout*& column)
{
    auto* body = new QWidget;
    column = PageWidgets::column(body, 8);
    column->addWidget(new DetailSectionTitle(title, body));
    auto* panel = new RoundedPanel({ 8, [] { return QApplication::palette().color(QPalette::Base); }, {}, 1 }, parent);
    auto* inset = new QVBoxLayout(panel);
    inset->setContentsMargins(10, 10, 10, 10);
    // `body` was created without a parent; adding it to the panel's layout makes the panel its
    // owner.
    inset->addWidget(body);
    return panel;
}

// A title 72 points wide beside its value.
class InfoLine : public QWidget {
public:
    InfoLine(const std::string& title, const std::string& value, QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* name = PageWidgets::label(title, TextStyle::caption, Tone::secondary, this);
        // The same width for every title lines the values up from one row to the next.
        name->setFixedWidth(72);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(name);
        // At most two lines, broken anywhere a path or identifier needs it; the whole value is the tooltip.
        auto* shown = new LineCappedLabel(2, this);
        shown->setFullText(QString::fromStdString(value));
        shown->setToolTip(TextStyles::plainToolTip(shown->fullText()));
        // Ignored makes the layout disregard the text's preferred width, so a long path cannot
        // widen the card; the stretch below gives the label what the title leaves.
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        TextStyles::apply(*shown, TextStyle::caption, Tone::primary);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The value label is named after its title, so findChild() can reach it, for example as
        // "Path".
        shown->setObjectName(QString::fromStdString(title));
        layout->addWidget(shown, 1);
    }
};

// One source shared by all detail windows. It stays null until setApplicationSource() sets it or
// the first open() fills in the default.
std::shared_ptr<const DesktopApplicationSource>& applicationSource()
{
    static std::shared_ptr<const DesktopApplicationSource> source;
    return source;
}

// Also the name of the holder among the store's children, by which existing() finds the window.
constexpr const char* kWindowName = "tallyvaneAppDetailWindow";

} // namespace

AppDetailView::AppDetailView(AppIdentity identity, BandwidthUISettings settings, Actions actions, QWidget* parent)
    : QWidget(parent)
{
    const auto header = AppDetailContent::header(identity.confidence);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(14, 12, 14, 12);
    top->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(24);
    Symbols::showTinted(*icon, std::string(headerSymbol(header.symbol)), QSizeF(20, 20),
        [key = header.colorKey] { return paletteColor(key); });
    icon->setAccessibleName(QString::fromStdString(header.spoken));
    top->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = PageWidgets::label(identity.app.displayName, TextStyle::headline, Tone::primary, this);
    name->setWordWrap(false);
    name->setObjectName(QStringLiteral("displayName"));
    names->addWidget(name);
    names->addWidget(PageWidgets::label(identity.summary, TextStyle::caption, Tone::secondary, this));
    top->addLayout(names, 1);
    // For a recognised app or a system service no button is made, and searchButton() returns null.
    if (header.offersSearch) {
        m_search = new QPushButton(QStringLiteral("Search"), this);
        Symbols::showIcon(*m_search, "safari");
        m_search->setToolTip(QStringLiteral("Search Google in the web browser"));
        const QUrl url = AppDetailContent::searchURL(identity);
        // The address is worked out once and captured by value, so a click does not depend on
        // `identity`, which ends with the constructor.
        connect(m_search, &QPushButton::clicked, this, [url, open = actions.openURL] {
            if (!url.isValid())
                return;
            if (open)
                open(url);
            else
                QDesktopServices::openUrl(url);
        });
        top->addWidget(m_search);
    }
    outer->addLayout(top);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    outer->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    makeScrollingPage(*scroll);
    auto* cards = new QWidget;
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(10);
    QVBoxLayout* body = nullptr;

    cardColumn->addWidget(card("What Is It?", cards, body));
    body->addWidget(PageWidgets::label(identity.explanation, TextStyle::caption, Tone::primary, cards));
    if (header.offersSearch)
        body->addWidget(PageWidgets::label(
            "Use Search to open a pre-filled Google search in the web browser for the process name and app name.",
            TextStyle::caption2, Tone::secondary, cards));

    cardColumn->addWidget(card("Bandwidth", cards, body));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const auto metrics = AppDetailContent::metrics(identity, settings);
    // Two tiles to a row: index 2, "24h Down", goes to row 1, column 0, so each 24-hour total sits
    // below the rate of its own direction.
    for (std::size_t i = 0; i < metrics.size(); ++i)
        grid->addWidget(new DetailMetric(metrics[i], cards), int(i / 2), int(i % 2));
    body->addLayout(grid);

    cardColumn->addWidget(card("Identity", cards, body));
    for (const auto& [title, value] : AppDetailContent::identityLines(identity))
        body->addWidget(new InfoLine(title, value, cards));
    // Without a path there is nothing to reveal, so the button is left out and revealButton()
    // returns null. The handler keeps its own copy of the path.
    if (identity.bundlePath) {
        m_reveal = new QPushButton(QStringLiteral("Show in File Manager"), cards);
        Symbols::showIcon(*m_reveal, "finder");
        m_reveal->setFlat(true);
        connect(m_reveal, &QPushButton::clicked, this, [path = *identity.bundlePath, reveal = actions.reveal] {
            if (reveal)
                reveal(path);
            else
                FileManagerReveal::show(path);
        });
        body->addWidget(m_reveal, 0, Qt::AlignLeft);
    }

    cardColumn->addWidget(card("Processes", cards, body));
    body->addWidget(new InfoLine("PID", AppDetailContent::pidText(identity.app.pid), cards));
    for (const auto& process : identity.rawProcesses) {
        auto* line = PageWidgets::label(process, TextStyle::caption, Tone::secondary, cards);
        line->setWordWrap(false);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The fixed-width font takes over the label's point size, which has to be read before
        // setFont() replaces that font.
        font.setPointSizeF(line->font().pointSizeF());
        line->setFont(font);
        body->addWidget(line);
    }
    // Takes up the spare height, so that a few short cards stay at the top instead of spreading
    // out.
    cardColumn->addStretch();
    // The scroll area becomes the owner of `cards`, which was created without a parent.
    scroll->setWidget(cards);
    outer->addWidget(scroll, 1);
}

AppDetailWindow::AppDetailWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QString::fromLatin1(kWindowName));
    // Closing only hides the window. The pointer stored in the holder must stay valid for the next
    // open().
    setAttribute(Qt::WA_DeleteOnClose, false);
    PageWidgets::column(this, 0);
    // Created once and reused: it opens in the middle of the screen, after that where the user
    // left it, as large as the user made it.
    const QRect available = screen()->availableGeometry();
    // On an available area of 1920 × 1040 at the origin, the window's top left corner lands at
    // 730, 260.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(460, 520), available));
}

void AppDetailWindow::show(const AppIdentity& identity, const BandwidthUISettings& settings, AppDetailActions actions)
{
    // The old view is destroyed at once, along with its buttons, so pointers taken from view()
    // earlier end here. For the same reason show() must not be called from a click handler of that
    // view.
    delete m_view;
    m_view = new AppDetailView(identity, settings, std::move(actions), this);
    layout()->addWidget(m_view);
    setWindowTitle(QString::fromStdString(identity.app.displayName + " Details"));
    // Qualified because the three-parameter show() of this class hides QWidget's own.
    QWidget::show();
    raise();
    activateWindow();
}

// Takes effect with the next open(); a view already on screen keeps what it was filled with.
// Passing null makes that open() fall back to the desktop's applications.
void AppDetailWindow::setApplicationSource(std::shared_ptr<const DesktopApplicationSource> source)
{
    applicationSource() = std::move(source);
}

AppDetailWindow* AppDetailWindow::existing(BandwidthModel& store)
{
    // The window itself is not a child of the store, so the search is for the holder, whose
    // "window" property has the pointer. The static_cast relies on open() storing nothing but an
    // AppDetailWindow under this name.
    for (auto* child : store.children())
        if (auto* holder = qobject_cast<QObject*>(child); holder && holder->objectName() == kWindowName)
            return static_cast<AppDetailWindow*>(holder->property("window").value<QObject*>());
    return nullptr;
}

AppDetailWindow& AppDetailWindow::open(BandwidthModel& store, const AppBandwidth& row)
{
    AppDetailWindow* window = existing(store);
    if (!window) {
        // The window lives as long as the store: a holder among the store's children deletes it.
        window = new AppDetailWindow;
        auto* holder = new QObject(&store);
        holder->setObjectName(QString::fromLatin1(kWindowName));
        // Stored as QObject* because existing() reads the property back as exactly that type.
        holder->setProperty("window", QVariant::fromValue<QObject*>(window));
        // Destroying the store destroys the holder, and its signal then deletes the window. With
        // the window as context the connection goes away if the window is deleted first, so it is
        // not deleted twice.
        connect(holder, &QObject::destroyed, window, [window] { delete window; });
    }
    if (!applicationSource())
        applicationSource() = std::make_shared<DesktopApplications>();
    // The row is resolved anew and the settings are read on each call, so later changes to either
    // show up only when the row is opened again.
    window->show(AppIdentityResolver::resolve(row, *applicationSource()), store.settings());
    return *window;
}

} // namespace tallyvane
