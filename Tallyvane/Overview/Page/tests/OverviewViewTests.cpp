#include "Tallyvane/Overview/Page/OverviewView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Overview/Page/AttentionCard.h"
#include "Tallyvane/Overview/Page/ComingUpCard.h"
#include "Tallyvane/Overview/Page/ComingUpRow.h"
#include "Tallyvane/Overview/Page/ConnectionLine.h"
#include "Tallyvane/Overview/Page/MeterPanel.h"
#include "Tallyvane/Overview/Page/OverviewEditFrame.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"
#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"
#include "Tallyvane/Overview/Page/TopList.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

bool showsText(const QWidget& widget, const QString& text)
{
    for (const auto* label : widget.findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

QAbstractButton* buttonNamed(const QWidget& widget, const QString& text)
{
    for (auto* button : widget.findChildren<QAbstractButton*>())
        if (button->text() == text || button->accessibleName() == text)
            return button;
    return nullptr;
}

// The page over a keeper whose briefing carries whatever the test sets in `adjust`.
struct OverviewPage : ::testing::Test {
    OverviewPage()
        : folder(makeTemporaryFolder("tallyvane-overview-"))
        , defaults(folder / "defaults.json")
        , keeper([] { return BriefingSources {}; }, clock)
    {
    }
    ~OverviewPage() override { std::filesystem::remove_all(folder); }

    std::unique_ptr<OverviewView> makePage()
    {
        auto page = std::make_unique<OverviewView>(OverviewView::Services { .keeper = keeper,
            .defaults = defaults,
            .probes = nullptr,
            .select = [this](const std::string& key) { selected.push_back(key); },
            .cardContext = {},
            .icons = {},
            .appName
            = [](const std::string& group) { return group == "org.gnome.Nautilus" ? std::string("Files") : group; },
            .confirm =
                [this](const std::string& title, const std::string&, const std::string& button) {
                    asked.push_back(title + " / " + button);
                    return answer;
                },
            .quitApplication = [this](const std::string& name) { quit.push_back(name); },
            .openLink = [this](const std::string& url) { links.push_back(url); } });
        page->resize(1000, 2000);
        return page;
    }

    // The sections under the page's stack, in order, each unwrapped from its edit frame.
    template <class Card> int count(const OverviewView& page)
    {
        return static_cast<int>(page.sectionsWidget()->findChildren<Card*>().size());
    }

    std::filesystem::path folder;
    ManualClock clock { dateFromUnixSeconds(1'780'000'000) };
    DefaultsStore defaults;
    BriefingKeeper keeper;
    std::vector<std::string> selected;
    std::vector<std::string> asked;
    std::vector<std::string> quit;
    std::vector<std::string> links;
    bool answer = false;
};

TEST_F(OverviewPage, ShowsThePlaceholderUntilTheFirstBriefingThenEverySection)
{
    auto page = makePage();
    EXPECT_FALSE(page->brief());
    EXPECT_TRUE(showsText(*page->sectionsWidget(), "Reading your meters\u2026"));
    page->setEditing(true);
    EXPECT_EQ(count<OverviewEditFrame>(*page), 0) << "no edit controls before a briefing";

    page->setEditing(false);
    page->refresh();
    ASSERT_TRUE(page->brief());
    EXPECT_EQ(count<AttentionCard>(*page), 1);
    EXPECT_EQ(count<MeterPanel>(*page), 4);
    EXPECT_EQ(count<ComingUpCard>(*page), 1);
    EXPECT_TRUE(showsText(*page->sectionsWidget(), "Nothing scheduled"));
    EXPECT_TRUE(showsText(*page->sectionsWidget(), "Nothing needs you right now."));
    EXPECT_EQ(page->columns(), 2);
}

TEST_F(OverviewPage, EditingHidesMovesAndResetsThroughTheStoredLayout)
{
    auto page = makePage();
    page->refresh();
    page->toggleHidden(OverviewCard::attention);
    EXPECT_EQ(count<AttentionCard>(*page), 0);
    defaults.flush();
    EXPECT_TRUE(DefaultsStore(folder / "defaults.json").data(OverviewLayout::kDefaultsKey));

    page->setEditing(true);
    EXPECT_EQ(count<AttentionCard>(*page), 1) << "hidden cards come back while editing";
    EXPECT_EQ(count<OverviewEditFrame>(*page), 6);
    EXPECT_TRUE(buttonNamed(*page->sectionsWidget(), "Show Needs attention"));
    EXPECT_TRUE(buttonNamed(*page->sectionsWidget(), "Hide Bandwidth"));

    page->move(OverviewCard::models, -1);
    defaults.flush();
    const auto stored
        = OverviewLayout::read(*DefaultsStore(folder / "defaults.json").data(OverviewLayout::kDefaultsKey));
    EXPECT_EQ(stored.order.front(), OverviewCard::models);
    EXPECT_TRUE(stored.isHidden(OverviewCard::attention));
    // A second page reads the same arrangement.
    auto second = makePage();
    EXPECT_EQ(second->layout().order, stored.order);

    page->resetLayout();
    EXPECT_FALSE(defaults.data(OverviewLayout::kDefaultsKey));
    EXPECT_TRUE(page->editing());
    EXPECT_EQ(page->layout().order, OverviewLayout::standard().order);
}

// Where a symbol's pixmap leaves ink when laid over the window colour.
QRect inkOf(const QPixmap& pixmap)
{
    const QColor window = QApplication::palette().color(QPalette::Window);
    QImage canvas(pixmap.size(), QImage::Format_ARGB32);
    canvas.fill(window);
    QPainter(&canvas).drawPixmap(0, 0, pixmap);
    return ChartPixels::inkBounds(canvas, canvas.rect(), window);
}

// The edit controls are symbols, not words, the hide/show one included; the calm attention row has
// its check mark.
TEST_F(OverviewPage, EditControlsAndTheCalmAttentionRowShowTheirSymbols)
{
    auto page = makePage();
    page->refresh();
    const auto cards = page->sectionsWidget()->findChildren<AttentionCard*>();
    ASSERT_EQ(cards.size(), 1);
    int marks = 0;
    for (const auto* label : cards.front()->findChildren<QLabel*>())
        if (!label->pixmap().isNull()) {
            ++marks;
            const QRect ink = inkOf(label->pixmap());
            EXPECT_GE(ink.width(), 10);
            EXPECT_GE(ink.height(), 10);
        }
    EXPECT_EQ(marks, 1) << "the check mark beside \"Nothing needs you right now.\"";

    page->toggleHidden(OverviewCard::system);
    page->setEditing(true);
    for (const char* name : { "Move Bandwidth earlier", "Move Bandwidth later", "Hide Bandwidth", "Show System" }) {
        SCOPED_TRACE(name);
        const auto* button = buttonNamed(*page->sectionsWidget(), QString::fromUtf8(name));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->text().isEmpty());
        ASSERT_FALSE(button->icon().isNull());
        const QRect ink = inkOf(button->icon().pixmap(16, 16));
        EXPECT_GE(ink.width(), 8);
        EXPECT_GE(ink.height(), 8);
    }
}

// Rows of texts stand on their first line's baseline: the attention card's title and subtitle, the
// coming-up heading and its line, and each meter's large lead figure and its body-sized text. The
// first letters (none with a descender: "N", "L", "C", a figure's digit) end on one device row.
TEST_F(OverviewPage, RowsOfDifferentSizesShareABaseline)
{
    auto page = makePage();
    page->refresh();
    page->show();
    QApplication::processEvents();
    QWidget& sections = *page->sectionsWidget();
    const QImage image = DrawnText::drawnAtTwice(sections);
    keepPixelShot(image, QStringLiteral("overview-baselines"));
    const auto sameFoot = [&](const QLabel& first, const QLabel& second) {
        SCOPED_TRACE(first.text().toStdString() + " | " + second.text().toStdString());
        const auto [a, b] = DrawnText::feet(image, sections, first, second);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        EXPECT_LE(std::abs(a - b), 1) << "feet at " << a << " and " << b << " (device pixels)";
    };
    const auto cards = sections.findChildren<AttentionCard*>();
    ASSERT_EQ(cards.size(), 1);
    const QLabel* title = nullptr;
    const QLabel* subtitle = nullptr;
    for (const auto* label : cards.front()->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Needs attention")))
            title = label;
        if (label->text().startsWith(QStringLiteral("Live")))
            subtitle = label;
    }
    ASSERT_TRUE(title && subtitle);
    sameFoot(*title, *subtitle);
    // The coming-up card's heading and its body-sized line are of one size: centred, they agree.
    const QLabel* heading = nullptr;
    const QLabel* nothing = nullptr;
    for (const auto* label : sections.findChildren<ComingUpCard*>().front()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Coming up"))
            heading = label;
        if (label->text() == QStringLiteral("Nothing scheduled"))
            nothing = label;
    }
    ASSERT_TRUE(heading && nothing);
    sameFoot(*heading, *nothing);

    // A lead whose figure starts with a digit and whose text with a letter sitting on the line.
    const auto sitsOnTheLine = [](const QString& text) {
        return !text.isEmpty() && text[0].isLetterOrNumber() && !QStringLiteral("gjpqyQ").contains(text[0]);
    };
    int leads = 0;
    for (const auto* lead : sections.findChildren<QWidget*>(QStringLiteral("meterLead"))) {
        const auto labels = lead->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 2);
        if (!lead->isVisibleTo(&sections) || !sitsOnTheLine(labels[0]->text()) || !sitsOnTheLine(labels[1]->text()))
            continue;
        sameFoot(*labels[0], *labels[1]);
        ++leads;
    }
    EXPECT_GE(leads, 1);
}

// Two columns whose rows pair a tall card with a short one: each card's fill, read down a column 6
// points inside its leading edge (the card is padded by 16), ends where its own content does, not
// at the foot of its taller neighbour; light and dark, 1x and 2x.
TEST_F(OverviewPage, EachMeterCardKeepsItsOwnHeightInItsRow)
{
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        auto page = makePage();
        page->show();
        // A connection line learns its height from its width: a few turns for the layouts to settle.
        for (int turn = 0; turn < 5; ++turn)
            QApplication::processEvents();
        ASSERT_EQ(page->columns(), 2);
        QWidget& sections = *page->sectionsWidget();
        const QImage image = ChartPixels::render(sections, look.ratio);
        keepPixelShot(image, QStringLiteral("overview-grid-") + QString::fromStdString(look.name()));
        const QColor ground = ChartPixels::background(look.appearance);
        const auto panels = sections.findChildren<MeterPanel*>();
        ASSERT_EQ(panels.size(), 4);
        int unevenRows = 0;
        for (const auto* panel : panels) {
            const QPoint origin = panel->mapTo(&sections, QPoint(0, 0));
            const int x = int((origin.x() + 6) * look.ratio);
            int y = int((origin.y() + 20) * look.ratio); // below the rounded corner
            while (y < image.height() && ChartPixels::inked(image, QPoint(x, y), ground, 4))
                ++y;
            const int own = panel->heightForWidth(panel->width());
            EXPECT_NEAR(y / look.ratio - origin.y(), own, 2) << MeterCards::meterName(panel->content().meter);
            for (const auto* other : panels)
                if (other->mapTo(&sections, QPoint(0, 0)).y() == origin.y()
                    && other->heightForWidth(other->width()) > own + 40)
                    ++unevenRows;
        }
        ASSERT_GE(unevenRows, 1) << "no row pairs a short card with a tall one";
    }
}

TEST_F(OverviewPage, AttentionActionsOpenPagesLinksAndAskBeforeQuitting)
{
    auto page = makePage();
    using Action = OverviewBriefing::Attention::Action;
    page->act(Action::open("system", "Open System"));
    page->act(Action::link("https://status.example.test", "Status page"));
    EXPECT_EQ(selected, std::vector<std::string> { "system" });
    EXPECT_EQ(links, std::vector<std::string> { "https://status.example.test" });

    page->act(Action::quit("Editor", "Quit Editor"));
    EXPECT_TRUE(quit.empty()) << "a cancelled confirmation quits nothing";
    answer = true;
    page->act(Action::quit("Editor", "Quit Editor"));
    EXPECT_EQ(quit, std::vector<std::string> { "Editor" });
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Quit Editor? / Quit Editor")));
    // A desktop application's group is its desktop id: asked by its entry's Name, quit by the id.
    page->act(Action::quit("org.gnome.Nautilus", "Quit Files"));
    EXPECT_EQ(asked.back(), "Quit Files? / Quit Files");
    EXPECT_EQ(quit.back(), "org.gnome.Nautilus");
    // The application is asked as its own Quit command would ask it, so it can ask to save.
    EXPECT_EQ(OverviewSectionTexts::quitMessage(), "It will ask to save any unsaved work first.");
}

TEST_F(OverviewPage, NarrowPagesStackTheMetersInOneColumn)
{
    auto page = makePage();
    page->show(); // reads the briefing; a hidden page learns of its size only when shown
    ASSERT_TRUE(page->brief());
    page->resize(760, 2000);
    EXPECT_EQ(page->columns(), 1);
    page->resize(860, 2000);
    EXPECT_EQ(page->columns(), 2);
}

TEST_F(OverviewPage, EditControlsCoverNoPartOfTheirCard)
{
    auto page = makePage();
    page->show();
    page->setEditing(true);
    for (const int width : { 1000, 760 }) {
        page->resize(width, 2000);
        QApplication::processEvents();
        const auto frames = page->sectionsWidget()->findChildren<OverviewEditFrame*>();
        ASSERT_EQ(frames.size(), 6);
        for (const auto* frame : frames) {
            const auto controls = frame->findChildren<QToolButton*>();
            ASSERT_EQ(controls.size(), 3);
            QRect band;
            for (const auto* control : controls)
                band |= QRect(control->mapTo(frame, QPoint(0, 0)), control->size());
            // Every widget of the card, its header's "Open" link above all; the outline lets clicks through.
            for (const auto* part : frame->findChildren<QWidget*>()) {
                if (part->inherits("QToolButton") || part->isAncestorOf(controls.front()) || !part->isVisible()
                    || part->testAttribute(Qt::WA_TransparentForMouseEvents) || part->size().isEmpty())
                    continue;
                const QRect area(part->mapTo(frame, QPoint(0, 0)), part->size());
                EXPECT_FALSE(area.intersects(band)) << width << " wide: " << part->metaObject()->className() << " "
                                                    << part->accessibleName().toStdString() << " under the controls";
            }
        }
    }
}

// The window toolbar's button: offered before the first briefing, titled by the edit mode, and
// pressing it flips the mode.
TEST_F(OverviewPage, ToolbarButtonFlipsEditingAndFollowsItInItsTitle)
{
    auto page = makePage();
    EXPECT_TRUE(page->findChildren<QPushButton*>().isEmpty()) << "no edit button inside the page";
    QSignalSpy published(page.get(), &OverviewView::actionsChanged);
    auto actions = page->actions();
    ASSERT_TRUE(actions.primary);
    EXPECT_EQ(actions.primary->title, "Edit Overview");
    EXPECT_FALSE(actions.windowCanRefresh());
    EXPECT_FALSE(actions.windowCanExport());

    actions.primary->trigger();
    EXPECT_TRUE(page->editing());
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(page->actions().primary->title, "Done");
    EXPECT_TRUE(showsText(*page->sectionsWidget(), "Reading your meters\u2026")) << "still no briefing";
    EXPECT_FALSE(
        showsText(*page->sectionsWidget(), "Reorder sections with the arrows, or hide the ones you don't need."));

    page->actions().primary->trigger();
    EXPECT_FALSE(page->editing());
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(page->actions().primary->title, "Edit Overview");

    // A trigger kept by the window after the page went does nothing.
    const auto kept = page->actions().primary->trigger;
    page.reset();
    kept();
}

// Edit mode springs in: outlines and controls start unseen and, at the end, rest fully shown with
// hidden cards at 40 %. A move while editing takes effect at once, unanimated.
TEST_F(OverviewPage, EditModeSpringsInAndMovesDoNot)
{
    auto page = makePage();
    page->refresh();
    page->toggleHidden(OverviewCard::weather);
    page->setEditing(true);
    QVariantAnimation* animation = page->editAnimation();
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_NEAR(animation->duration(), 283, 1);
    const auto frames = [&] { return page->sectionsWidget()->findChildren<OverviewEditFrame*>(); };
    ASSERT_EQ(frames().size(), 6);
    for (const auto* frame : frames())
        EXPECT_EQ(frame->presence(), 0);

    const auto presenceAt = [&](int milliseconds) {
        animation->setCurrentTime(milliseconds);
        return page->editPresence();
    };
    const double early = presenceAt(30);
    const double middle = presenceAt(100);
    EXPECT_GT(early, 0);
    EXPECT_LT(early, middle);
    EXPECT_GT(presenceAt(190), 1) << "the spring overshoots a little, most at pi / omega_d";
    EXPECT_LT(page->editPresence(), 1.01);
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(page->editPresence(), 1);
    for (const auto* frame : frames()) {
        EXPECT_EQ(frame->presence(), 1);
        const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(frame->card()->graphicsEffect());
        if (qobject_cast<MeterPanel*>(frame->card())
            && static_cast<MeterPanel*>(frame->card())->content().meter == OverviewMeter::weather) {
            ASSERT_TRUE(fade);
            EXPECT_DOUBLE_EQ(fade->opacity(), 0.4);
        } else {
            EXPECT_FALSE(fade) << "shown cards are drawn plainly";
        }
    }

    page->move(OverviewCard::models, -1);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    for (const auto* frame : frames())
        EXPECT_EQ(frame->presence(), 1);
}

// Edit mode springs out the reverse way: the frames stay while outlines, controls and the edit
// bar fade and the hidden card fades to nothing, then the sections are built without them. A
// press midway turns the spring back from where it stands, with the same frames.
TEST_F(OverviewPage, EditModeSpringsOutAndTurnsBackMidway)
{
    auto page = makePage();
    page->refresh();
    page->toggleHidden(OverviewCard::weather);
    page->setEditing(true);
    QVariantAnimation* animation = page->editAnimation();
    animation->setCurrentTime(animation->duration());
    ASSERT_EQ(page->editPresence(), 1);

    const auto frames = [&] { return page->sectionsWidget()->findChildren<OverviewEditFrame*>(); };
    const auto hiddenCard = [&]() -> QWidget* {
        for (auto* panel : page->sectionsWidget()->findChildren<MeterPanel*>())
            if (panel->content().meter == OverviewMeter::weather)
                return panel;
        return nullptr;
    };
    const auto opacityOf = [](const QWidget* widget) {
        const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return fade ? fade->opacity() : 1.0;
    };
    const auto editBar = [&]() -> QWidget* {
        for (auto* label : page->sectionsWidget()->findChildren<QLabel*>())
            if (label->text() == "Reorder sections with the arrows, or hide the ones you don't need.")
                return label->parentWidget();
        return nullptr;
    };
    std::vector<QPointer<OverviewEditFrame>> built;
    for (auto* frame : frames())
        built.emplace_back(frame);
    ASSERT_EQ(built.size(), 6);
    ASSERT_TRUE(hiddenCard());
    ASSERT_TRUE(editBar());

    page->setEditing(false);
    EXPECT_FALSE(page->editing());
    EXPECT_EQ(page->actions().primary->title, "Edit Overview");
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(frames().size(), 6) << "the frames stay while they fade";
    EXPECT_EQ(page->editPresence(), 1);
    EXPECT_NEAR(opacityOf(hiddenCard()), 0.4, 1e-9) << "no jump at the press";

    animation->setCurrentTime(30);
    const double early = page->editPresence();
    const double earlyCard = opacityOf(hiddenCard());
    animation->setCurrentTime(60);
    const double midway = page->editPresence();
    const double midwayCard = opacityOf(hiddenCard());
    EXPECT_LT(early, 1);
    EXPECT_LT(midway, early);
    EXPECT_GT(midway, 0);
    EXPECT_LT(earlyCard, 0.4);
    EXPECT_LT(midwayCard, earlyCard) << "the hidden card fades towards nothing";
    EXPECT_NEAR(opacityOf(editBar()), midway, 1e-9);
    for (const auto& frame : built) {
        ASSERT_TRUE(frame) << "no rebuild while the spring runs";
        EXPECT_EQ(frame->presence(), midway);
    }

    // Turned back midway: from where it stood, back to rest fully shown, on the same frames.
    page->setEditing(true);
    EXPECT_TRUE(page->editing());
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(page->editPresence(), midway);
    animation->setCurrentTime(30);
    EXPECT_GT(page->editPresence(), midway);
    EXPECT_GT(opacityOf(hiddenCard()), midwayCard);
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(page->editPresence(), 1);
    for (const auto& frame : built) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->presence(), 1);
    }
    EXPECT_NEAR(opacityOf(hiddenCard()), 0.4, 1e-9);
    EXPECT_EQ(opacityOf(editBar()), 1);

    // Out to the end: the sections come back without frames, bar or the hidden card.
    page->setEditing(false);
    animation->setCurrentTime(animation->duration() - 1);
    EXPECT_EQ(frames().size(), 6);
    EXPECT_LT(opacityOf(hiddenCard()), 0.01);
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(page->editPresence(), 0);
    EXPECT_EQ(count<OverviewEditFrame>(*page), 0);
    EXPECT_FALSE(hiddenCard());
    EXPECT_FALSE(editBar());
    EXPECT_EQ(count<MeterPanel>(*page), 3);
}

// A new briefing updates the cards on show; only a change of the layout builds new ones.
TEST_F(OverviewPage, NewBriefingsUpdateTheCardsInPlace)
{
    auto page = makePage();
    page->show();
    NetworkPath path;
    path.gateway = "192.0.2.1";
    path.routerMs = 3;
    path.internetMs = 18;
    keeper.setProbeResults({}, path);
    page->refresh();
    const auto panels = page->sectionsWidget()->findChildren<MeterPanel*>();
    ASSERT_EQ(panels.size(), 4);
    std::vector<QPointer<QWidget>> before;
    for (auto* widget : page->sectionsWidget()->findChildren<QWidget*>())
        before.emplace_back(widget);
    const auto* network = [&]() -> ConnectionLineView* {
        for (auto* panel : panels)
            if (auto* line = panel->findChild<ConnectionLineView*>())
                return line;
        return nullptr;
    }();
    ASSERT_TRUE(network);
    EXPECT_NE(network->accessibleName().indexOf("18 ms"), -1) << network->accessibleName().toStdString();

    path.routerMs = 7;
    path.internetMs = 41;
    keeper.setProbeResults({}, path);
    page->refresh();
    for (const auto& widget : before)
        EXPECT_TRUE(widget) << "a widget of the cards was rebuilt";
    EXPECT_EQ(page->sectionsWidget()->findChildren<QWidget*>().size(), static_cast<qsizetype>(before.size()));
    EXPECT_NE(network->accessibleName().indexOf("41 ms"), -1) << network->accessibleName().toStdString();
    EXPECT_EQ(network->accessibleName().indexOf("18 ms"), -1);

    QPointer<MeterPanel> first = panels.front();
    page->move(OverviewCard::comingUp, -1);
    EXPECT_FALSE(first) << "a layout change builds the sections anew";
}

TEST(MeterPanelUpdate, SameShapeUpdatesInPlaceAnotherShapeRebuilds)
{
    MeterCardContent content;
    content.meter = OverviewMeter::system;
    content.leadValue = "41%";
    content.leadText = "of memory in use";
    content.readouts = { Readout("CPU", "12%"), Readout("Swap", "0 GB", "peak 1 GB") };
    MeterPanel panel(content, {}, {});
    panel.resize(600, 400);
    const auto values = panel.findChildren<ReadoutValueLabel*>();
    ASSERT_EQ(values.size(), 4) << "a value and a note per readout";
    std::vector<QPointer<ReadoutValueLabel>> kept(values.begin(), values.end());
    const auto* noteOfCpu = values[1];
    EXPECT_TRUE(noteOfCpu->isHidden());

    content.leadValue = "57%";
    content.readouts = { Readout("CPU", "88%", "3 cores busy", false, true), Readout("Swap", "2 GB") };
    panel.setContent(content);
    for (const auto& label : kept)
        ASSERT_TRUE(label);
    EXPECT_EQ(values[0]->text(), "88%");
    EXPECT_EQ(values[0]->palette().color(QPalette::WindowText), MeterPanel::readoutColor(content.readouts[0]));
    EXPECT_EQ(values[1]->text(), "3 cores busy");
    EXPECT_FALSE(values[1]->isHidden());
    EXPECT_TRUE(values[3]->isHidden()) << "the swap note went";
    EXPECT_TRUE(showsText(panel, "57%"));

    content.readouts.emplace_back("Disk", "80%");
    panel.setContent(content);
    EXPECT_FALSE(kept.front()) << "a third readout builds the panel's body anew";
    EXPECT_EQ(panel.findChildren<ReadoutValueLabel*>().size(), 6);
}

// A reason that comes with a new briefing (the path probe finding the internet down, say) or goes is
// set in the drawn header; the panel is drawn as one built with that content from the start.
TEST(MeterPanelUpdate, AReasonComesAndGoesInPlace)
{
    MeterCardContent content;
    content.meter = OverviewMeter::network;
    content.leadValue = "19.6 GB";
    content.leadText = "used today";
    content.readouts = { Readout("Right now", "0 B/s down", "0 B/s up"), Readout("Drops today", "0") };
    MeterPanel panel(content, {}, {});
    panel.resize(480, 260);
    panel.show();
    QApplication::processEvents();
    const QPointer<ReadoutValueLabel> value = panel.findChild<ReadoutValueLabel*>();
    ASSERT_TRUE(value);

    for (const std::optional<std::string>& reason : { std::optional<std::string>("Internet down"),
             std::optional<std::string>(), std::optional<std::string>("Router not reached") }) {
        SCOPED_TRACE(reason.value_or("no reason"));
        content.reason = reason;
        content.tone = reason ? OverviewBriefing::Tone::bad : OverviewBriefing::Tone::plain;
        panel.setContent(content);
        EXPECT_TRUE(value) << "the readouts stay";
        const auto reasons = panel.findChildren<ElidedLabel*>();
        ASSERT_EQ(reasons.size(), reason ? 1 : 0);
        if (reason) {
            EXPECT_TRUE(reasons.front()->isVisibleTo(&panel));
            EXPECT_EQ(reasons.front()->fullText().toStdString(), *reason);
        }
        MeterPanel fresh(content, {}, {});
        fresh.resize(panel.size());
        // The next picture of the shown panel, before any other turn of the event loop.
        EXPECT_EQ(panel.grab().toImage(), fresh.grab().toImage()) << "drawn as a panel built with the reason";
        // A screen reader meets the header's parts in their order: the reason before the link.
        const auto* link = panel.findChild<QPushButton*>();
        ASSERT_TRUE(link);
        const auto parts = link->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (reason) {
            EXPECT_LT(parts.indexOf(reasons.front()), parts.indexOf(link));
        }
    }
}

// Under the leak checker this also shows that no layout item is left behind by the replacement.
TEST(MeterPanelUpdate, AnotherTopListTakesThePlaceOfTheFormer)
{
    const auto list = [](std::string app) {
        return TopListContent { { "App", "CPU", "Memory" }, false, { { std::move(app), 0.5, "40%", "1 GB", {} } },
            &MeterChartStyle::blue() };
    };
    MeterCardContent content;
    content.meter = OverviewMeter::system;
    content.readouts = { Readout("CPU", "12%") };
    content.list = list("editor");
    MeterPanel panel(content, {}, {});
    const QPointer<ReadoutValueLabel> value = panel.findChild<ReadoutValueLabel*>();
    ASSERT_TRUE(value);
    EXPECT_TRUE(showsText(panel, "editor"));

    content.list = list("compiler");
    panel.setContent(content);
    EXPECT_TRUE(value) << "the readouts stay";
    EXPECT_TRUE(showsText(panel, "compiler"));
    EXPECT_FALSE(showsText(panel, "editor"));
}

// A list that takes the place of another in a panel on screen is drawn in the very next picture
// of it, at once laid out under the chart, without waiting for a later turn of the event loop.
TEST(MeterPanelUpdate, ASwappedInListIsDrawnAtOnce)
{
    const auto list = [](std::vector<std::string> apps) {
        TopListContent content { { "App", "CPU", "Memory" }, false, {}, &MeterChartStyle::blue() };
        for (auto& app : apps)
            content.rows.push_back({ std::move(app), 0.5, "40%", "1 GB", {} });
        return content;
    };
    MeterCardContent content;
    content.meter = OverviewMeter::system;
    content.readouts = { Readout("CPU", "12%") };
    content.list = list({});
    MeterPanel panel(content, {}, {});
    panel.resize(600, 500);
    panel.show();
    QApplication::processEvents();

    content.list = list({ "compiler", "editor" });
    panel.setContent(content);
    auto* shown = panel.findChild<TopList*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    const QRect area(shown->mapTo(&panel, QPoint(0, 0)), shown->size());
    EXPECT_GT(area.height(), 40) << "laid out with its two rows";
    const QImage image = DrawnText::drawnAtTwice(panel);
    const QColor ground = panel.palette().color(QPalette::Window);
    const QRect ink = ChartPixels::inkBounds(image, QRect(area.topLeft() * 2, area.size() * 2), ground);
    EXPECT_GT(ink.height(), 60) << "the rows are drawn";
}

// A reason longer than the header's room ends in "…" inside the card, as built and when a new
// content of the same shape brings another reason; the tooltip keeps the whole text.
TEST(MeterPanelUpdate, ALongReasonIsCutWithAnEllipsisInsideTheCard)
{
    const std::string first = "Flood Watch issued December 20 at 1:34PM PST until December 22 at 10:00AM PST";
    const std::string second = "Wind Advisory issued December 21 at 3:12AM PST until December 21 at 6:00PM PST";
    MeterCardContent content;
    content.meter = OverviewMeter::weather;
    content.reason = first;
    content.readouts = { Readout("Rain", "Dry") };
    MeterPanel panel(content, {}, {});
    panel.resize(420, 300);
    panel.show();
    QApplication::processEvents();
    auto* reason = panel.findChild<ElidedLabel*>();
    ASSERT_TRUE(reason);
    const auto expectCut = [&](const std::string& full) {
        const QString shown = reason->text();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(QString::fromStdString(full).startsWith(shown.chopped(1))) << shown.toStdString();
        EXPECT_LE(reason->fontMetrics().horizontalAdvance(shown), reason->width());
        EXPECT_LE(reason->mapTo(&panel, QPoint(reason->width(), 0)).x(), panel.width());
        EXPECT_NE(reason->toolTip().indexOf(QString::fromStdString(full)), -1);
    };
    expectCut(first);

    content.reason = second;
    panel.setContent(content);
    QApplication::processEvents();
    ASSERT_EQ(panel.findChild<ElidedLabel*>(), reason) << "the same shape keeps the label";
    expectCut(second);
}

TEST(OverviewSectionTexts, AttentionHeaderAndComingUpEvents)
{
    OverviewBriefing brief(BriefingSources {}, dateFromUnixSeconds(1'780'000'000));
    EXPECT_EQ(OverviewSectionTexts::attentionTitle(0), "Needs attention");
    EXPECT_EQ(OverviewSectionTexts::attentionTitle(1), "Needs attention \u00b7 1");
    BriefingTimeText time;
    EXPECT_EQ(OverviewSectionTexts::attentionSubtitle(brief, time).find("everything else"), std::string::npos);

    brief.events.clear();
    for (int index = 0; index < 7; ++index)
        brief.events.emplace_back("9:0" + std::to_string(index), brief.now, index != 1,
            "Event " + std::to_string(index), index == 2 ? "" : "detail");
    const auto shown = OverviewSectionTexts::comingUp(brief);
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(shown[0]->title, "Event 0");
    EXPECT_EQ(shown[1]->title, "Event 2") << "events behind us are skipped";
    EXPECT_EQ(shown[3]->title, "Event 4");
    EXPECT_EQ(OverviewSectionTexts::comingUpDetail(*shown[1]), " \u00b7 9:02");
    EXPECT_EQ(OverviewSectionTexts::comingUpDetail(*shown[0]), " \u00b7 detail");
}

TEST(ComingUpCard, EachEventShowsItsTitleAndDetailOnOneLine)
{
    OverviewBriefing brief(BriefingSources {}, dateFromUnixSeconds(1'780'000'000));
    brief.events.clear();
    brief.events.emplace_back("4:46 PM", brief.now, true, "Sunset", "");
    brief.events.emplace_back("6:00 PM", brief.now, true, "Codex resets", "62% used");
    ComingUpCard card(brief);
    card.resize(900, 60);
    card.show();
    QApplication::processEvents();
    ASSERT_EQ(card.lines().size(), 2U);
    EXPECT_EQ(card.lines()[0]->title(), QStringLiteral("Sunset"));
    EXPECT_EQ(card.lines()[0]->detail(), QString::fromUtf8(" \u00b7 4:46 PM"));
    EXPECT_EQ(card.lines()[1]->title(), QStringLiteral("Codex resets"));
    EXPECT_EQ(card.lines()[1]->shownText(), QString::fromUtf8("Codex resets \u00b7 62% used"));
    EXPECT_FALSE(showsText(card, "Nothing scheduled"));
}

} // namespace
} // namespace tallyvane
