#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QIconEngine>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tallyvane/StatusItems/DBusMenuExporter.h"
#include "Tallyvane/StatusItems/DropdownPlacement.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/StatusItems/StatusNotifierItem.h"
#include "Tallyvane/StatusItems/StatusPopoverGeometry.h"
#include "Tallyvane/StatusItems/TrayFaceIcon.h"
#include "Tallyvane/StatusItems/XEmbedPanelIcon.h"
#include "Tallyvane/StatusItems/tests/FakeStatusItem.h"
#include "Tallyvane/TestSupport/PrivateSessionBus.h"

namespace tallyvane {
namespace {

class StatusItemTrayTest : public ::testing::Test {
protected:
    StatusItemTrayTest()
        : tray({ .openSettings = [this](const std::string& id) { settingsOpened.push_back(id); },
            .openWindow = [this](const std::string& id) { windowsOpened.push_back(id); },
            .quit = [this] { ++quits; },
            .dropdownPlaced = {} })
    {
        tray.add(weather);
        tray.add(models);
    }
    void TearDown() override { tray.tearDown(); }

    FakeStatusItem weather { "weather" };
    FakeStatusItem models { "models" };
    std::vector<std::string> settingsOpened;
    std::vector<std::string> windowsOpened;
    int quits = 0;
    StatusItemTray tray;
};

TEST_F(StatusItemTrayTest, DrawsOnlyWhenTheRenderKeyChanged)
{
    tray.update();
    ASSERT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_EQ(tray.drawCount(), 2);
    EXPECT_FALSE(tray.trayIcon("weather")->icon().isNull());
    EXPECT_EQ(tray.trayIcon("weather")->toolTip(), "weather\n42");
    // No tray here tells the icon's place: the face is drawn for every size a panel asks for.
    EXPECT_EQ(weather.drawnAt.size(), 5U);

    tray.update();
    tray.update();
    EXPECT_EQ(tray.drawCount(), 2);

    weather.setText("43");
    tray.update();
    EXPECT_EQ(tray.drawCount(), 3);
    EXPECT_EQ(tray.trayIcon("weather")->toolTip(), "weather\n43");

    // The panel's ground is unknown, so the palette does not colour a face: nothing is drawn again.
    const QPalette original = QApplication::palette();
    QPalette changed = original;
    changed.setColor(QPalette::Window, original.color(QPalette::Window).lightnessF() < 0.5 ? Qt::white : Qt::black);
    QApplication::setPalette(changed);
    tray.update();
    QApplication::setPalette(original);
    EXPECT_EQ(tray.drawCount(), 3);
}

// A StatusNotifier panel never tells its height and picks among the pictures it is sent, scaling
// the one it picks: each size is drawn afresh, the larger ones as the 22-point face at a finer
// resolution, none scaled from another.
TEST_F(StatusItemTrayTest, EachFaceIsSentDrawnForEverySizeAPanelAsksFor)
{
    weather.fillsSlot = true;
    tray.update();
    const std::vector<std::pair<QSizeF, qreal>> drawn { { { 16, 16 }, 1 }, { { 22, 22 }, 1 }, { { 22, 22 }, 24 / 22.0 },
        { { 22, 22 }, 32 / 22.0 }, { { 22, 22 }, 48 / 22.0 } };
    // In the 16-point slot the square reaches the image's edge, where the plate cannot ring it: it
    // is drawn again one pixel inside.
    ASSERT_EQ(weather.drawnAt.size(), drawn.size() + 1);
    EXPECT_NEAR(weather.drawnAt[1].first.width(), 14, 1e-3);
    EXPECT_EQ(weather.drawnAt[1].second, 1);
    weather.drawnAt.erase(weather.drawnAt.begin() + 1);
    EXPECT_EQ(weather.drawnAt, drawn);
    const QIcon icon = tray.trayIcon("weather")->icon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> { { 16, 16 }, { 22, 22 }, { 24, 24 }, { 32, 32 }, { 48, 48 } }));
    for (const int side : { 16, 22, 24, 32, 48 }) {
        const QImage face = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(face.size(), QSize(side, side));
        // The fake's square ends 16 points in; past it comes the plate's one-pixel edge, then nothing.
        const double edge = side == 16 ? 15 : 16 * std::max(side / 22.0, 1.0);
        EXPECT_EQ(face.pixelColor(int(edge) - 1, side / 2), QColor(Qt::white)) << side;
        EXPECT_EQ(qAlpha(face.pixel(int(std::ceil(edge)) + 1, side / 2)), 0) << side;
    }
    // Between sizes, the next larger one shrinks; past the largest, that one.
    EXPECT_EQ(icon.actualSize(QSize(36, 36)), QSize(36, 36));
    EXPECT_EQ(icon.actualSize(QSize(96, 96)), QSize(48, 48));

    // A picture that keeps its size whatever the slot is sent once at each ratio: the 16- and the
    // 22-point drawing at ratio 1 are one.
    EXPECT_EQ(tray.trayIcon("models")->icon().availableSizes(),
        (QList<QSize> { { 30, 22 }, { 33, 24 }, { 44, 32 }, { 65, 48 } }));
}

// Which pictures a scaled screen adds: the panel sizes at its ratio, none twice, none over 64 px.
TEST(TrayFaceContexts, ThePanelSizesAtOneAndAtTheScreensRatio)
{
    const std::vector<std::pair<qreal, std::vector<int>>> cases { { 1, { 16, 22, 24, 32, 48 } },
        { 2, { 16, 22, 24, 32, 48, 44, 64 } }, { 1.5, { 16, 22, 24, 32, 48, 33, 36 } } };
    for (const auto& [ratio, expected] : cases) {
        std::vector<int> pixels;
        for (const auto& context : trayFaceContexts({ .pixelRatio = ratio, .foreground = Qt::white })) {
            EXPECT_EQ(context.slot.width(), context.slot.height());
            EXPECT_LE(context.slot.width(), 22);
            pixels.push_back(int(std::lround(context.slot.width() * context.pixelRatio)));
        }
        EXPECT_EQ(pixels, expected) << ratio;
    }
}

bool pumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A tray on a bus of the test's own, with a stand-in desktop service (a python3-dbusmock template
// of this folder) on it.
class PrivateBusTray : public ::testing::Test {
protected:
    void start(const char* standIn, const char* service)
    {
        ASSERT_TRUE(m_private.connected());
        ASSERT_TRUE(m_private.startMock(QStringLiteral(QT_TESTCASE_SOURCEDIR "/tests/") + QLatin1String(standIn),
            QLatin1String(service), std::filesystem::path("/dev/null")))
            << standIn << " did not start";
    }

    std::unique_ptr<StatusItemTray> makeTray(std::initializer_list<FakeStatusItem*> items)
    {
        auto tray = std::make_unique<StatusItemTray>(StatusItemTray::Services { .openSettings = {},
            .openWindow = {},
            .quit = {},
            .dropdownPlaced = {},
            .busAddress = m_private.address() });
        for (auto* each : items) {
            each->fillsSlot = true;
            tray->add(*each);
        }
        tray->update();
        return tray;
    }

    QDBusMessage call(
        const char* service, const char* path, const char* interface, const char* method, const QVariantList& arguments)
    {
        auto message = QDBusMessage::createMethodCall(
            QLatin1String(service), QLatin1String(path), QLatin1String(interface), QLatin1String(method));
        message.setArguments(arguments);
        return m_private.bus().call(message);
    }

    PrivateSessionBus m_private;
    FakeStatusItem item { "weather" };
};

// The desktop's colour scheme through a stand-in of its portal.
class DesktopSchemeTest : public PrivateBusTray {
protected:
    void SetUp() override { start("appearance_portal.py", "org.freedesktop.portal.Desktop"); }

    void setScheme(uint scheme)
    {
        const auto reply = call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.freedesktop.portal.Settings", "SetColorScheme", { scheme });
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    // The fake's square and the pixel just left of it, in the 22-px face the panel is sent.
    static std::pair<QColor, QColor> inkAndRim(const StatusItemTray& tray)
    {
        const QImage face = tray.trayIcon("weather")->icon().pixmap(QSize(22, 22)).toImage();
        return { face.pixelColor(8, 10), face.pixelColor(1, 10) };
    }
};

TEST_F(DesktopSchemeTest, FacesFollowTheStatedSchemeLiveOnAPlateThatReadsOnAnyPanel)
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    auto tray = makeTray({ &item });
    // No preference stated: light ink on a dark plate, whatever the palette.
    ASSERT_TRUE(pumpUntil([&] { return inkAndRim(*tray).first == white; })) << "the face is not light";
    EXPECT_EQ(inkAndRim(*tray).second.rgb(), black.rgb());
    EXPECT_GT(inkAndRim(*tray).second.alpha(), 100) << "no plate where the desktop states no scheme";

    setScheme(2); // light: black ink on a light plate
    ASSERT_TRUE(pumpUntil([&] { return inkAndRim(*tray).first == black; })) << "the light scheme was not followed";
    EXPECT_EQ(inkAndRim(*tray).second.rgb(), white.rgb());
    EXPECT_GT(inkAndRim(*tray).second.alpha(), 100);

    setScheme(1); // dark: as without a preference, since the panel's own ground is unknown
    ASSERT_TRUE(pumpUntil([&] { return inkAndRim(*tray).first == white; })) << "the dark scheme was not followed";
    EXPECT_EQ(inkAndRim(*tray).second.rgb(), black.rgb());
    setScheme(2);

    // A tray made now reads the scheme the portal states.
    tray.reset();
    tray = makeTray({ &item });
    EXPECT_TRUE(pumpUntil([&] { return inkAndRim(*tray).first == black; })) << "the stated scheme was not read";
    tray->tearDown();
}

// Qt registers each item over a connection of its own, so a panel would hear of items shown at once
// in any order: each waits for the watcher to announce the one before it, or for a second.
class RegistrationTest : public PrivateBusTray {
protected:
    void SetUp() override { start("status_notifier_watcher.py", "org.kde.StatusNotifierWatcher"); }

    void announce()
    {
        const auto reply
            = call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Mock", "EmitSignal",
                { QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("StatusNotifierItemRegistered"),
                    QStringLiteral("s"), QVariantList { QStringLiteral(":1.99") } });
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    FakeStatusItem bandwidth { "bandwidth" };
    FakeStatusItem models { "models" };
};

TEST_F(RegistrationTest, ItemsGoToThePanelOneAfterAnotherInTheirOrder)
{
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    auto tray = makeTray({ &item, &bandwidth, &models });
    const auto shown = [&] {
        std::string ids;
        for (const char* id : { "weather", "bandwidth", "models" })
            ids += tray->trayIcon(id) ? id[0] : '-';
        return ids;
    };
    EXPECT_EQ(shown(), "w--");
    tray->update(); // the 2-s turn while the first registers
    EXPECT_EQ(shown(), "w--");

    announce();
    EXPECT_TRUE(pumpUntil([&] { return shown() == "wb-"; })) << shown();
    EXPECT_LT(sinceFirst.elapsed(), 900) << "the announcement, not the second's patience, ended the wait";

    // A watcher that stays silent holds the next one a second, no longer.
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(pumpUntil([&] { return shown() == "wbm"; })) << shown();
    EXPECT_GE(waited.elapsed(), 800);

    // An item hidden and shown again takes its turn behind the last one shown.
    bandwidth.shown = false;
    tray->update();
    EXPECT_EQ(shown(), "w-m");
    bandwidth.shown = true;
    announce();
    EXPECT_TRUE(pumpUntil([&] {
        tray->update();
        return shown() == "wbm";
    })) << shown();
    tray->tearDown();
}

// A panel's view of the items: its own connection to the test's bus, reading them as a host does.
// Calls go out without blocking, since the items answer on this thread.
class PanelHost {
public:
    explicit PanelHost(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, kName))
    {
    }
    ~PanelHost()
    {
        m_bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(kName);
    }

    QDBusMessage ask(const QString& service, const QString& path, const QString& interface, const QString& method,
        const QVariantList& arguments = {})
    {
        auto message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_bus.asyncCall(message, 10'000);
        pumpUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }
    // The item's property, unwrapped from its variant; invalid where the call failed.
    QVariant property(const QString& service, const char* name)
    {
        const auto reply
            = ask(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), { QStringLiteral("org.kde.StatusNotifierItem"), QLatin1String(name) });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QDBusConnection& bus() { return m_bus; }

    // The labels of the item's menu as a host draws them ("-" a separator), joined by "|"; its
    // menu path when it has no menu.
    std::string menuLabels(const QString& service)
    {
        const QString menu = property(service, "Menu").value<QDBusObjectPath>().path();
        const auto layout = ask(service, menu, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"),
            { 0, -1, QStringList() });
        if (layout.type() != QDBusMessage::ReplyMessage)
            return menu.toStdString();
        const auto root = qdbus_cast<DBusMenuLayout>(layout.arguments().at(1).value<QDBusArgument>());
        QStringList labels;
        for (const auto& child : root.children)
            labels << child.properties.value(QStringLiteral("label"), QStringLiteral("-")).toString();
        return labels.join(QLatin1Char('|')).toStdString();
    }

private:
    static constexpr QLatin1StringView kName { "tallyvane-test-host" };
    QDBusConnection m_bus;
};

// Each meter's item is a StatusNotifier item of its own, told apart by its id and title.
class StatusNotifierTest : public RegistrationTest {
protected:
    // The items' bus names in the order they registered with the watcher.
    QStringList registered()
    {
        const auto reply
            = call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
                { QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisteredStatusNotifierItems") });
        return reply.arguments().isEmpty() ? QStringList()
                                           : reply.arguments().first().value<QDBusVariant>().variant().toStringList();
    }
    // Shows the items, announcing each registration as a watcher does.
    std::unique_ptr<StatusItemTray> showAll(std::initializer_list<FakeStatusItem*> items)
    {
        auto tray = makeTray(items);
        for (qsizetype n = 1; n <= qsizetype(items.size()); ++n) {
            EXPECT_TRUE(pumpUntil([&] { return registered().size() == n; })) << "item " << n << " did not register";
            announce();
        }
        return tray;
    }
    // The pixmap of the given width among an IconPixmap value (a(iiay)); null where there is none.
    static QImage pixmapOfWidth(const QVariant& value, int width)
    {
        const auto pixmaps = qdbus_cast<StatusNotifierPixmaps>(value.value<QDBusArgument>());
        for (const auto& pixmap : pixmaps) {
            if (pixmap.width != width || pixmap.bytes.size() != qsizetype(pixmap.width) * pixmap.height * 4)
                continue;
            QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
            const auto* in = reinterpret_cast<const quint32*>(pixmap.bytes.constData());
            for (int y = 0; y < pixmap.height; ++y)
                for (int x = 0; x < pixmap.width; ++x)
                    image.setPixel(x, y, qFromBigEndian(*in++));
            return image;
        }
        return {};
    }

    FakeStatusItem system { "system" };
};

TEST_F(StatusNotifierTest, EachItemRegistersWithAnIdAndTitleOfItsOwn)
{
    auto tray = showAll({ &item, &bandwidth, &models, &system });
    const QStringList names = registered();
    ASSERT_EQ(names.size(), 4);
    PanelHost host(m_private.address());
    const std::vector<std::string> ids { "weather", "bandwidth", "models", "system" };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto& name = names[qsizetype(i)];
        EXPECT_EQ(host.property(name, "Id").toString().toStdString(), "tallyvane-" + ids[i]);
        EXPECT_EQ(host.property(name, "Title").toString().toStdString(), "Fake " + ids[i]);
        EXPECT_EQ(host.property(name, "Category").toString(), QStringLiteral("ApplicationStatus"));
        EXPECT_EQ(host.property(name, "ItemIsMenu").toBool(), false);
        const auto toolTip = qdbus_cast<StatusNotifierToolTip>(host.property(name, "ToolTip").value<QDBusArgument>());
        EXPECT_EQ(toolTip.title.toStdString(), ids[i] + "\n42");
    }

    // A left click at the host's point opens that item's dropdown and no other.
    host.ask(names[2], QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
        QStringLiteral("Activate"), { 300, 200 });
    ASSERT_TRUE(pumpUntil([&] { return tray->popup("models") && tray->popup("models")->isVisible(); }))
        << "Activate did not open the models dropdown";
    for (const char* other : { "weather", "bandwidth", "system" })
        EXPECT_EQ(tray->popup(other), nullptr) << other;
    tray->closePopups();

    // The context menu as a host draws it, and a click on its entry.
    const QString menu = host.property(names[0], "Menu").value<QDBusObjectPath>().path();
    EXPECT_EQ(host.menuLabels(names[0]), "Refresh|Settings\u2026|-|Quit Tallyvane");
    host.ask(names[0], menu, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
        { 1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u });
    EXPECT_TRUE(pumpUntil([&] { return item.refreshes == 1; })) << "the menu's Refresh did not reach the item";

    // A new face is announced with NewIcon and read back as its pixels, a new tooltip with NewToolTip.
    QAction newIcon;
    QAction newToolTip;
    const auto bandwidthSignal = [&](const char* signal, QAction& receiver) {
        return host.bus().connect(names[1], QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QLatin1String(signal), &receiver, SLOT(trigger()));
    };
    ASSERT_TRUE(bandwidthSignal("NewIcon", newIcon));
    ASSERT_TRUE(bandwidthSignal("NewToolTip", newToolTip));
    QSignalSpy icons(&newIcon, &QAction::triggered);
    QSignalSpy toolTips(&newToolTip, &QAction::triggered);
    EXPECT_TRUE(pixmapOfWidth(host.property(names[1], "IconPixmap"), 30).isNull());
    bandwidth.fillsSlot = false; // a 30-point face
    bandwidth.setText("43");
    tray->update();
    ASSERT_TRUE(pumpUntil([&] { return icons.size() == 1 && toolTips.size() == 1; }))
        << icons.size() << " NewIcon, " << toolTips.size() << " NewToolTip";
    const QImage face = pixmapOfWidth(host.property(names[1], "IconPixmap"), 30);
    ASSERT_FALSE(face.isNull()) << "the new face was not sent";
    EXPECT_EQ(face.pixelColor(8, 10).rgba(),
        tray->trayIcon("bandwidth")->icon().pixmap(QSize(30, 22)).toImage().pixelColor(8, 10).rgba());
    EXPECT_EQ(face.pixelColor(8, 10).alpha(), 255);
    EXPECT_EQ(face.pixelColor(25, 10).alpha(), 0) << "the face's empty right side";
    const auto toolTip = qdbus_cast<StatusNotifierToolTip>(host.property(names[1], "ToolTip").value<QDBusArgument>());
    EXPECT_EQ(toolTip.title.toStdString(), "bandwidth\n43");

    // A hidden item leaves the bus, which is how a host hears it is gone.
    system.shown = false;
    tray->update();
    EXPECT_TRUE(pumpUntil([&] { return !m_private.bus().interface()->isServiceRegistered(names[3]); }))
        << "the hidden item's name stayed on the bus";
    EXPECT_TRUE(m_private.bus().interface()->isServiceRegistered(names[0]));
    tray->tearDown();
}

// A host shows the item's tooltip while the pointer rests on it, and xfce's tray its title where
// the tooltip is empty: over the open dropdown, either hides the dropdown's first line.
TEST_F(StatusNotifierTest, TheMenusRefreshIsGreyedWhileTheItemCannotRefreshAndOfferedAfter)
{
    auto tray = showAll({ &item });
    const QStringList names = registered();
    ASSERT_EQ(names.size(), 1);
    PanelHost host(m_private.address());
    const QString menu = host.property(names[0], "Menu").value<QDBusObjectPath>().path();
    const auto dbusmenu = [&](const char* method, const QVariantList& arguments) {
        return host.ask(names[0], menu, QStringLiteral("com.canonical.dbusmenu"), QLatin1String(method), arguments);
    };
    const auto refreshEnabled = [&] {
        const auto reply = dbusmenu("GetProperty", { 1, QStringLiteral("enabled") });
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString().toStdString();
    };
    QAction layoutUpdated;
    ASSERT_TRUE(host.bus().connect(names[0], menu, QStringLiteral("com.canonical.dbusmenu"),
        QStringLiteral("LayoutUpdated"), &layoutUpdated, SLOT(trigger())));
    QSignalSpy updates(&layoutUpdated, &QAction::triggered);
    ASSERT_EQ(refreshEnabled(), "true");

    // A pass starts between two updates: the host's AboutToShow brings the entry up to date.
    item.refreshable = false;
    dbusmenu("AboutToShow", { 0 });
    EXPECT_EQ(refreshEnabled(), "false");
    EXPECT_TRUE(pumpUntil([&] { return updates.size() == 1; })) << "the greyed entry was not announced";
    dbusmenu("Event", { 1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QVariant(0))), 0u });
    QCoreApplication::processEvents();
    EXPECT_EQ(item.refreshes, 0);

    // It ends: the next update offers the entry again and says so.
    item.refreshable = true;
    tray->update();
    EXPECT_TRUE(pumpUntil([&] { return updates.size() == 2; })) << "the offered entry was not announced";
    EXPECT_EQ(refreshEnabled(), "true");
}

TEST_F(StatusNotifierTest, WhileItsDropdownIsOpenAnItemOffersNoTooltipAndNoTitle)
{
    auto tray = showAll({ &item, &bandwidth });
    const QStringList names = registered();
    ASSERT_EQ(names.size(), 2);
    PanelHost host(m_private.address());
    QAction newTitle;
    ASSERT_TRUE(host.bus().connect(names[0], QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewTitle"), &newTitle, SLOT(trigger())));
    QSignalSpy titles(&newTitle, &QAction::triggered);
    const auto shown = [&](const QString& name) {
        const auto toolTip = qdbus_cast<StatusNotifierToolTip>(host.property(name, "ToolTip").value<QDBusArgument>());
        return (host.property(name, "Title").toString() + "|" + toolTip.title + toolTip.text).toStdString();
    };
    EXPECT_EQ(shown(names[0]), "Fake weather|weather\n42");

    host.ask(names[0], QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
        QStringLiteral("Activate"), { 300, 200 });
    ASSERT_TRUE(pumpUntil([&] { return tray->popup("weather") && tray->popup("weather")->isVisible(); }));
    EXPECT_TRUE(pumpUntil([&] { return titles.size() == 1; })) << "no NewTitle: a host keeps showing the old one";
    EXPECT_EQ(shown(names[0]), "|");
    EXPECT_EQ(shown(names[1]), "Fake bandwidth|bandwidth\n42") << "only the open item's texts go";

    tray->closePopups();
    EXPECT_TRUE(pumpUntil([&] { return titles.size() == 2; }));
    EXPECT_EQ(shown(names[0]), "Fake weather|weather\n42");
    tray->tearDown();
}

// An item without a menu of its own opens its dropdown on a right click too, which a host that calls
// ContextMenu delivers. xfce's tray never calls it and opens the panel's own menu over an item
// without a menu: there the item exports the menu, so the right click reaches the program.
class XfceHostTest : public StatusNotifierTest {
protected:
    void SetUp() override { start("xfce_status_notifier_watcher.py", "org.kde.StatusNotifierWatcher"); }
};

TEST_F(StatusNotifierTest, ARightClickOpensTheDropdownOfAnItemWithoutAMenu)
{
    system.withMenu = false;
    auto tray = showAll({ &system });
    const QStringList names = registered();
    ASSERT_EQ(names.size(), 1);
    PanelHost host(m_private.address());
    EXPECT_EQ(host.menuLabels(names[0]), "/NO_DBUSMENU");
    for (const bool open : { true, false }) {
        host.ask(names[0], QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("ContextMenu"), { 300, 200 });
        EXPECT_TRUE(pumpUntil([&] { return (tray->popup("system") && tray->popup("system")->isVisible()) == open; }))
            << "ContextMenu did not " << (open ? "open" : "close") << " the dropdown";
        QTest::qWait(350); // past the guard against a click that closed it reopening it
    }
    tray->tearDown();
}

TEST_F(XfceHostTest, AnItemWithoutAMenuExportsOneWhereTheHostNeverCallsContextMenu)
{
    system.withMenu = false;
    auto tray = showAll({ &item, &system });
    const QStringList names = registered();
    ASSERT_EQ(names.size(), 2);
    PanelHost host(m_private.address());
    EXPECT_EQ(host.menuLabels(names[0]), "Refresh|Settings\u2026|-|Quit Tallyvane");
    // The item refreshes itself: its menu has no Refresh.
    EXPECT_EQ(host.menuLabels(names[1]), "Settings\u2026|-|Quit Tallyvane");
    host.ask(names[1], QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
        QStringLiteral("Activate"), { 300, 200 });
    EXPECT_TRUE(pumpUntil([&] { return tray->popup("system") && tray->popup("system")->isVisible(); }))
        << "a left click no longer opens the dropdown";
    tray->tearDown();
}

// A panel that starts after the program, or starts again: the watcher comes and goes while the
// items are shown.
class LateWatcherTest : public StatusNotifierTest {
protected:
    void SetUp() override { } // no watcher yet
    void startWatcher() { start("status_notifier_watcher.py", "org.kde.StatusNotifierWatcher"); }
    // Waits for the shown items to register in their order, announcing each as a watcher does.
    bool awaitRegistrations(qsizetype count)
    {
        for (qsizetype n = 1; n <= count; ++n) {
            if (!pumpUntil([&] { return registered().size() >= n; })) {
                ADD_FAILURE() << "item " << n << " did not register";
                return false;
            }
            announce();
        }
        return true;
    }
    QStringList registeredIds(PanelHost& host)
    {
        QStringList ids;
        for (const auto& name : registered())
            ids << host.property(name, "Id").toString();
        return ids;
    }
    template <typename Route> bool on(const StatusItemTray& tray, const char* id)
    {
        return dynamic_cast<Route*>(tray.trayIcon(id)) != nullptr;
    }
};

TEST_F(LateWatcherTest, ShownItemsMoveToAWatcherThatComesLaterAndRegisterWithTheNextOne)
{
    models.shown = false;
    auto tray = makeTray({ &item, &bandwidth, &models });
    ASSERT_TRUE(on<XEmbedPanelIcon>(*tray, "weather") && on<XEmbedPanelIcon>(*tray, "bandwidth"))
        << "without a watcher the items are not on the XEmbed route";

    startWatcher();
    ASSERT_TRUE(awaitRegistrations(2));
    PanelHost host(m_private.address());
    EXPECT_EQ(registeredIds(host).join(QLatin1Char(' ')).toStdString(), "tallyvane-weather tallyvane-bandwidth");
    // Each item has one icon: the toolkit's tray icon went when the item registered.
    EXPECT_TRUE(on<StatusNotifierItem>(*tray, "weather") && on<StatusNotifierItem>(*tray, "bandwidth"));
    EXPECT_EQ(tray->trayIcon("models"), nullptr) << "a hidden item came to the panel";
    const QString bandwidthName = registered().value(1);
    const auto toolTip
        = qdbus_cast<StatusNotifierToolTip>(host.property(bandwidthName, "ToolTip").value<QDBusArgument>());
    EXPECT_EQ(toolTip.title.toStdString(), "bandwidth\n42") << "the moved item has lost its face";
    host.ask(bandwidthName, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
        QStringLiteral("Activate"), { 300, 200 });
    EXPECT_TRUE(pumpUntil([&] { return tray->popup("bandwidth") && tray->popup("bandwidth")->isVisible(); }))
        << "Activate on the moved item opened no dropdown";
    tray->closePopups();

    // The panel goes away and another comes: without an X display to embed in, the items stay
    // where they were and register with the new watcher.
    m_private.stopMocks();
    ASSERT_TRUE(pumpUntil([&] {
        return !m_private.bus().interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }));
    startWatcher();
    ASSERT_TRUE(awaitRegistrations(2));
    EXPECT_EQ(registeredIds(host).join(QLatin1Char(' ')).toStdString(), "tallyvane-weather tallyvane-bandwidth");
    EXPECT_EQ(tray->trayIcon("models"), nullptr);
    tray->tearDown();
}

TEST(DesktopColourScheme, ReadsThePortalsValueInOneOrTwoVariants)
{
    using Scheme = DesktopColourScheme::Scheme;
    const std::vector<std::pair<QVariant, Scheme>> cases { { QVariant(0u), Scheme::none },
        { QVariant(1u), Scheme::dark }, { QVariant(2u), Scheme::light }, { QVariant(7u), Scheme::none },
        { QVariant::fromValue(QDBusVariant(QVariant(1u))), Scheme::dark },
        { QVariant(QStringLiteral("dark")), Scheme::none }, { QVariant(), Scheme::none } };
    for (const auto& [value, scheme] : cases)
        EXPECT_EQ(DesktopColourScheme::fromPortal(value), scheme) << value.typeName();
}

// The tray compares contexts without building their keys: alike exactly where the keys are equal,
// whatever the moment.
TEST(StatusItemContext, DrawsAlikeWhereTheKeysAreEqual)
{
    const StatusItemContext base { .pixelRatio = 2, .foreground = Qt::black, .nowUnixSeconds = 10, .slot = { 22, 22 } };
    struct Case {
        const char* what;
        StatusItemContext other;
        bool alike;
    };
    const std::vector<Case> cases {
        { "another moment", { 2, Qt::black, 12, { 22, 22 } }, true },
        { "another ratio", { 1.5, Qt::black, 10, { 22, 22 } }, false },
        { "another colour", { 2, Qt::white, 10, { 22, 22 } }, false },
        { "a translucent colour", { 2, QColor(0, 0, 0, 128), 10, { 22, 22 } }, false },
        { "a wider slot", { 2, Qt::black, 10, { 24, 22 } }, false },
        { "a taller slot", { 2, Qt::black, 10, { 22, 22.5 } }, false },
        { "a plate", { 2, Qt::black, 10, { 22, 22 }, QColor(0, 0, 0, 200) }, false },
        { "a transparent plate", { 2, Qt::black, 10, { 22, 22 }, QColor::fromRgba(0) }, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base.drawsAlike(c.other), c.alike) << c.what;
        EXPECT_EQ(c.other.drawsAlike(base), c.alike) << c.what;
        EXPECT_EQ(base.key() == c.other.key(), c.alike) << c.what;
    }
}

// The panel is sent a face only where it changed: a new key with the same pixels keeps the icon
// and sends the tooltip alone.
TEST_F(StatusItemTrayTest, SendsTheIconOnlyWhenItsPixelsChanged)
{
    tray.update();
    auto* icon = tray.trayIcon("weather");
    ASSERT_NE(icon, nullptr);
    const auto first = icon->icon().cacheKey();

    weather.setText("43");
    tray.update();
    EXPECT_EQ(tray.drawCount(), 3);
    EXPECT_EQ(icon->icon().cacheKey(), first) << "the same pixels are not sent again";
    EXPECT_EQ(icon->toolTip(), "weather\n43");

    weather.faceWidth = 40;
    weather.setText("44");
    tray.update();
    EXPECT_NE(icon->icon().cacheKey(), first);
    EXPECT_EQ(icon->icon().availableSizes().value(0).width(), 40);
    EXPECT_EQ(icon->toolTip(), "weather\n44");

    // Shown again after hiding, the item is sent its face whatever it was before.
    weather.shown = false;
    tray.update();
    weather.shown = true;
    tray.update();
    ASSERT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_FALSE(tray.trayIcon("weather")->icon().isNull());
    EXPECT_EQ(tray.trayIcon("weather")->toolTip(), "weather\n44");
}

// The panel reads each new face back at its own sizes; once the face has changed, nothing may
// still hold the old one or a copy made for the panel, or a face changing every few seconds piles
// up in memory.
TEST_F(StatusItemTrayTest, KeepsNoOldFaceOnceThePanelReadIt)
{
    std::vector<QImage> read;
    for (const int width : { 30, 40, 50 }) {
        weather.faceWidth = width;
        weather.setText(std::to_string(width));
        tray.update();
        auto* icon = tray.trayIcon("weather");
        ASSERT_NE(icon, nullptr);
        const QIcon face = icon->icon();
        ASSERT_EQ(face.availableSizes().value(0).width(), width);
        for (const QSize size : { face.availableSizes().value(0), QSize(16, 16), QSize(22, 22) })
            read.push_back(face.pixmap(size).toImage());
    }
    weather.faceWidth = 60;
    weather.setText("60");
    tray.update();
    ASSERT_EQ(read.size(), 9U);
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_TRUE(read[i].isDetached()) << "face " << i / 3 << ", size " << read[i].width() << "x" << read[i].height()
                                          << " is still held elsewhere";
}

TEST_F(StatusItemTrayTest, PreviewFacesAreWhiteAtTwiceThePointSizeForItemsInThePanel)
{
    FakeStatusItem system { "system" };
    system.faceWidth = 0;
    tray.add(system);
    models.shown = false;
    tray.update();
    const auto faces = tray.previewFaces();
    ASSERT_EQ(faces.size(), 1U) << "a hidden item and one without width are left out";
    EXPECT_EQ(faces[0].first, "weather");
    const QImage& image = faces[0].second;
    EXPECT_EQ(image.size(), QSize(60, 44));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 2).alpha(), 0);
    EXPECT_EQ(tray.items().size(), 3U);
    tray.remove("system");
}

// The launch capture's pictures are the faces the panel was given, in the panel's colours and on
// its plate, not the white preview of the image export.
TEST_F(StatusItemTrayTest, DisplayedFacesAreWhatThePanelShows)
{
    tray.update();
    const auto displayed = tray.displayedFaces();
    ASSERT_EQ(displayed.size(), 2U);
    for (const auto& [id, image] : displayed) {
        SCOPED_TRACE(id);
        const qreal ratio = image.devicePixelRatio();
        const QImage shown = tray.trayIcon(id)
                                 ->icon()
                                 .pixmap(QSizeF(image.deviceIndependentSize()).toSize(), ratio)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), image.size());
        const QImage drawn = image.convertToFormat(QImage::Format_ARGB32);
        // The face's square, the plate just beside it, and the empty far corner.
        for (const QPointF at : { QPointF(8, 10), QPointF(1.5, 10), QPointF(28, 1) }) {
            const QPoint pixel = (at * ratio).toPoint();
            EXPECT_EQ(drawn.pixelColor(pixel).rgba(), shown.pixelColor(pixel).rgba())
                << "at " << at.x() << "," << at.y() << " points";
        }
    }
}

TEST_F(StatusItemTrayTest, HidingAnItemRemovesItsIconAndClosesItsDropdown)
{
    tray.update();
    tray.togglePopover("weather");
    ASSERT_NE(tray.popup("weather"), nullptr);
    EXPECT_TRUE(tray.popup("weather")->isVisible());

    weather.shown = false;
    tray.update();
    EXPECT_EQ(tray.trayIcon("weather"), nullptr);
    EXPECT_EQ(tray.popup("weather"), nullptr);
    EXPECT_NE(tray.trayIcon("models"), nullptr);

    weather.shown = true;
    tray.update();
    ASSERT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_EQ(tray.drawCount(), 3); // a new icon is drawn at once
}

TEST_F(StatusItemTrayTest, OpeningOneDropdownClosesTheOtherAndTogglingClosesIt)
{
    tray.update();
    tray.togglePopover("weather");
    auto* first = tray.popup("weather");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 320);
    EXPECT_EQ(first->height(), weather.contentHeight + 2 * first->frameWidth());
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::FramelessWindowHint));

    tray.togglePopover("models");
    EXPECT_FALSE(first->isVisible());
    ASSERT_NE(tray.popup("models"), nullptr);
    EXPECT_TRUE(tray.popup("models")->isVisible());

    auto* closing = tray.popup("models");
    tray.togglePopover("models");
    EXPECT_FALSE(closing->isVisible());
    // A closed dropdown is kept, hidden, and the next opening shows it again: nothing is built.
    QApplication::processEvents();
    EXPECT_EQ(tray.popup("models"), closing);
    QTest::qWait(350); // past the guard that keeps the closing click from reopening
    tray.togglePopover("models");
    EXPECT_EQ(tray.popup("models"), closing);
    EXPECT_TRUE(closing->isVisible());
    EXPECT_EQ(closing->height(), models.contentHeight + 2 * closing->frameWidth());
    EXPECT_EQ(models.dropdownsMade, 1);

    // Let go at rest, a kept dropdown is built again at the next opening; a shown one stays.
    tray.togglePopover("weather"); // closes the models dropdown
    const QPointer<StatusDropdown> hidden = closing;
    tray.releaseHiddenDropdowns();
    EXPECT_FALSE(hidden);
    EXPECT_EQ(tray.popup("models"), nullptr);
    ASSERT_NE(tray.popup("weather"), nullptr);
    EXPECT_TRUE(tray.popup("weather")->isVisible());
    QTest::qWait(350); // past the guard that keeps the closing click from reopening
    tray.togglePopover("models");
    EXPECT_EQ(models.dropdownsMade, 2);
}

// Closing the dropdowns can spare one item's: the system meter's stays open when the meters' close.
TEST_F(StatusItemTrayTest, ClosingTheDropdownsKeepsTheNamedItemsOpen)
{
    tray.update();
    struct Case {
        const char* open;
        const char* keep;
        bool staysOpen;
    };
    for (const auto& c :
        std::vector<Case> { { "weather", "weather", true }, { "weather", "models", false }, { "models", "", false } }) {
        if (!tray.popup(c.open) || !tray.popup(c.open)->isVisible()) {
            QTest::qWait(350); // past the guard that keeps a closing click from reopening
            tray.togglePopover(c.open);
        }
        ASSERT_NE(tray.popup(c.open), nullptr) << c.open;
        ASSERT_TRUE(tray.popup(c.open)->isVisible()) << c.open;
        tray.closePopups(c.keep);
        EXPECT_EQ(tray.popup(c.open) && tray.popup(c.open)->isVisible(), c.staysOpen)
            << c.open << " open, keeping \"" << c.keep << "\"";
    }
}

// The tray says it is idle once a dropdown closed and no other is shown; what the program then
// lets go of is the application's business.
TEST_F(StatusItemTrayTest, TheTraySaysWhenNoDropdownIsShown)
{
    tray.update();
    QSignalSpy idle(&tray, &StatusItemTray::dropdownsIdle);
    tray.togglePopover("weather");
    tray.togglePopover("models"); // closes the weather dropdown
    QApplication::processEvents();
    EXPECT_EQ(idle.count(), 0) << "the models dropdown is still shown";
    tray.togglePopover("models");
    QApplication::processEvents();
    EXPECT_EQ(idle.count(), 1);
}

// The application's icon, counting its drawings.
class CountedIcon final : public QIconEngine {
public:
    explicit CountedIcon(int& drawings)
        : m_drawings(drawings)
    {
    }
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override { ++m_drawings; }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        ++m_drawings;
        QPixmap picture(size);
        picture.fill(Qt::red);
        return picture;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return { QSize(16, 16), QSize(256, 256) }; }
    QString key() const override { return QStringLiteral("CountedIcon"); }
    QIconEngine* clone() const override { return new CountedIcon(m_drawings); }

private:
    int& m_drawings;
};

// Sends each window's icon as its native window is made, as the X11 platform does: every size the
// icon offers, drawn. Counts the pictures sent.
class IconSentAtCreation final : public QObject {
public:
    IconSentAtCreation() { QApplication::instance()->installEventFilter(this); }
    int pictures = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceCreated) {
            const QIcon icon = window->icon();
            for (const QSize& size : icon.availableSizes())
                pictures += !icon.pixmap(size).isNull();
        }
        return false;
    }
};

// Nothing shows a popup's icon, and an X11 window is sent every size of its icon as it is made, at
// each opening: the dropdown's window carries no pictures, and the application's is not drawn,
// neither as the window is made nor after.
TEST_F(StatusItemTrayTest, ADropdownsWindowIsSentNoIcon)
{
    const QIcon kept = QApplication::windowIcon();
    int drawings = 0;
    QApplication::setWindowIcon(QIcon(new CountedIcon(drawings)));
    tray.update();
    const IconSentAtCreation atCreation;
    tray.togglePopover("weather");
    EXPECT_EQ(atCreation.pictures, 0) << "the window was made with the application's icon";
    auto* popup = tray.popup("weather");
    ASSERT_TRUE(popup && popup->isVisible() && popup->windowHandle());
    // What the platform sends the window system for the window's icon: each size it offers.
    const QIcon sent = popup->windowHandle()->icon();
    int pictures = 0;
    for (const QSize& size : sent.availableSizes())
        pictures += !sent.pixmap(size).isNull();
    EXPECT_EQ(pictures, 0);
    EXPECT_TRUE(sent.pixmap(QSize(16, 16)).isNull());
    EXPECT_EQ(drawings, 0) << "the application's icon was drawn for the dropdown";
    tray.togglePopover("weather");
    QApplication::setWindowIcon(kept);
}

// The panel's tooltip would cover the dropdown, and some panels leave it standing after a click.
TEST_F(StatusItemTrayTest, NoTooltipWhileTheDropdownIsOpen)
{
    tray.update();
    auto* icon = tray.trayIcon("weather");
    ASSERT_NE(icon, nullptr);
    tray.togglePopover("weather");
    ASSERT_TRUE(tray.popup("weather") && tray.popup("weather")->isVisible());
    EXPECT_EQ(icon->toolTip(), QString());
    EXPECT_EQ(tray.trayIcon("models")->toolTip(), "models\n42") << "only the open item's tooltip goes";

    weather.setText("43");
    tray.update();
    EXPECT_EQ(icon->toolTip(), QString()) << "a new figure is held back while the dropdown is open";

    tray.togglePopover("weather");
    EXPECT_EQ(icon->toolTip(), "weather\n43") << "closed, the item shows its newest tooltip";

    // Closed by opening another item's dropdown, too.
    QTest::qWait(350);
    tray.togglePopover("weather");
    EXPECT_EQ(icon->toolTip(), QString());
    tray.togglePopover("models");
    EXPECT_EQ(icon->toolTip(), "weather\n43");
    EXPECT_EQ(tray.trayIcon("models")->toolTip(), QString());
}

TEST_F(StatusItemTrayTest, CtrlCommaInADropdownOpensThatMetersSettings)
{
    tray.update();
    tray.togglePopover("models");
    auto* popup = tray.popup("models");
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsOpened, std::vector<std::string> { "models" });
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(StatusItemTrayTest, DropdownHooksOpenTheWindowAndFitTheHeight)
{
    tray.update();
    tray.togglePopover("weather");
    auto* popup = tray.popup("weather");
    ASSERT_NE(popup, nullptr);
    const int top = popup->y();
    popup->content()->setMinimumHeight(300);
    weather.lastHooks.onResize();
    QApplication::processEvents();
    EXPECT_EQ(popup->height(), 300 + 2 * popup->frameWidth());
    EXPECT_EQ(popup->y(), top) << "the side next to the panel stays put";

    // Content taller than the screen: the popup stays inside the available area and scrolls.
    popup->content()->setMinimumHeight(5000);
    weather.lastHooks.onResize();
    QApplication::processEvents();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(popup->geometry()));
    EXPECT_EQ(popup->y(), top);
    auto* scroll = popup->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 4000);
    // The bar widens the popup: the page keeps its width beside it rather than running under it.
    const QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(popup->width(), 320 + bar->width());
    EXPECT_EQ(popup->content()->width(), 320 - 2 * popup->frameWidth());
    EXPECT_LE(
        popup->content()->mapTo(popup, QPoint(popup->content()->width(), 0)).x(), bar->mapTo(popup, QPoint()).x());
    EXPECT_EQ(popup->scrollBarGeometry(), QRect(bar->mapToGlobal(QPoint()), bar->size()));

    // Content that fits again: the bar goes and the popup is 320 wide again.
    popup->content()->setMinimumHeight(300);
    weather.lastHooks.onResize();
    QApplication::processEvents();
    EXPECT_EQ(popup->width(), 320);
    EXPECT_TRUE(popup->scrollBarGeometry().isEmpty());

    weather.lastHooks.openWindow();
    EXPECT_EQ(windowsOpened, std::vector<std::string> { "weather" });
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(StatusItemTrayTest, ContextMenuRefreshesOpensSettingsAndQuits)
{
    tray.update();
    auto* menu = tray.trayIcon("weather")->contextMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> texts;
    for (auto* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string> { "Refresh", "Settings\u2026", "-", "Quit Tallyvane" }));
    EXPECT_EQ(menu->actions()[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    tray.togglePopover("weather");
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    menu->actions()[3]->trigger();
    EXPECT_EQ(weather.refreshes, 1);
    EXPECT_EQ(models.refreshes, 0);
    EXPECT_EQ(settingsOpened, std::vector<std::string> { "weather" });
    EXPECT_FALSE(tray.popup("weather") && tray.popup("weather")->isVisible());
    EXPECT_EQ(quits, 1);
}

TEST_F(StatusItemTrayTest, ContextMenuRefreshFollowsWhetherTheItemCanRefresh)
{
    tray.update();
    auto* menu = tray.trayIcon("weather")->contextMenu();
    ASSERT_NE(menu, nullptr);
    auto* refresh = menu->actions()[0];
    EXPECT_TRUE(refresh->isEnabled());

    weather.refreshable = false;
    tray.update();
    EXPECT_FALSE(refresh->isEnabled()) << "an update left Refresh offered";
    weather.refreshable = true;
    emit menu->aboutToShow();
    EXPECT_TRUE(refresh->isEnabled()) << "opening the menu left Refresh greyed";
    weather.refreshable = false;
    emit menu->aboutToShow();
    EXPECT_FALSE(refresh->isEnabled()) << "opening the menu left Refresh offered";
    EXPECT_TRUE(menu->actions()[1]->isEnabled()) << "Settings… follows Refresh";
}

TEST_F(StatusItemTrayTest, AnItemWithoutAMenuTogglesOnEitherClick)
{
    models.withMenu = false;
    tray.update();
    auto* icon = tray.trayIcon("models");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->contextMenu(), nullptr);
    ASSERT_NE(tray.trayIcon("weather")->contextMenu(), nullptr);

    emit icon->activated(QSystemTrayIcon::Context, std::nullopt);
    ASSERT_NE(tray.popup("models"), nullptr);
    EXPECT_TRUE(tray.popup("models")->isVisible());
    emit icon->activated(QSystemTrayIcon::Context, std::nullopt);
    EXPECT_FALSE(tray.popup("models")->isVisible());
    QApplication::processEvents();
    QTest::qWait(350); // past the guard that keeps the closing click from reopening
    emit icon->activated(QSystemTrayIcon::Trigger, std::nullopt);
    ASSERT_NE(tray.popup("models"), nullptr);
    EXPECT_TRUE(tray.popup("models")->isVisible());

    // The weather item keeps its menu: a right click there only closes its own dropdown.
    emit tray.trayIcon("weather")->activated(QSystemTrayIcon::Context, std::nullopt);
    EXPECT_EQ(tray.popup("weather"), nullptr);
}

TEST(StatusItemTrayGeometry, AnOpenedDropdownIsReportedShownThenSettled)
{
    FakeStatusItem weather { "weather" };
    std::vector<std::pair<std::string, std::string>> reports;
    std::vector<std::string> events;
    StatusItemTray tray({ .openSettings = {},
        .openWindow = {},
        .quit = {},
        .dropdownPlaced = [&](const StatusDropdown& dropdown, const std::optional<QRect>&, const std::string& id,
                              const std::string& phase, const std::string& event) {
            EXPECT_TRUE(dropdown.isVisible());
            reports.emplace_back(id, phase);
            events.push_back(event);
        } });
    tray.add(weather);
    tray.update();
    // A click on the icon: both records name it.
    emit tray.trayIcon("weather")->activated(QSystemTrayIcon::Trigger, std::nullopt);
    using Reports = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(reports, (Reports { { "weather", "shown" } }));
    QTest::qWait(700);
    EXPECT_EQ(reports, (Reports { { "weather", "shown" }, { "weather", "settled" } }));
    EXPECT_EQ(events, (std::vector<std::string> { "Trigger", "Trigger" }));
    // Closed before it settled: no settled report.
    tray.togglePopover("weather");
    QTest::qWait(350);
    tray.togglePopover("weather");
    tray.closePopups();
    QTest::qWait(700);
    EXPECT_EQ(reports.size(), 3U);
    EXPECT_EQ(events.back(), "none") << "opened by the program, not by an input";
    tray.tearDown();
}

TEST(StatusPopoverGeometryJson, SaysWhereTheDropdownIsAgainstTheAnchorAndTheScreens)
{
    const StatusPopoverGeometry::ScreenArea screen { QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 772) };
    StatusPopoverGeometry::Measure measure { .phase = "settled",
        .button = QRect(600, 774, 24, 24),
        .anchor = { QRect(600, 774, 24, 24), DropdownPlacement::PanelEdge::bottom },
        .popover = QRect(451, 40, 320, 732),
        .content = QSize(320, 1400),
        .scrollBar = QRect(756, 41, 14, 730),
        .screens = { screen } };
    auto json = StatusPopoverGeometry::toJson(measure);
    EXPECT_EQ(json["phase"], "settled");
    EXPECT_EQ(json["panelEdge"], "bottom");
    EXPECT_EQ(json["popover"], (nlohmann::json { { "x", 451 }, { "y", 40 }, { "width", 320 }, { "height", 732 } }));
    EXPECT_EQ(json["contentHeight"], 1400);
    EXPECT_EQ(json["scrollBar"], (nlohmann::json { { "x", 756 }, { "y", 41 }, { "width", 14 }, { "height", 730 } }));
    EXPECT_EQ(json["screens"][0]["visibleFrame"]["height"], 772);
    EXPECT_EQ(json["belowAnchor"], false) << "above a bottom panel";
    EXPECT_EQ(json["fullyOnScreen"], true);
    EXPECT_EQ(json["insideAvailableArea"], true);
    EXPECT_EQ(json["event"], "none");
    EXPECT_EQ(json["buttonFlipped"], true) << "the item's rectangle, y growing downwards";
    // Keys are written sorted.
    EXPECT_EQ(json.dump(2).rfind("{\n  \"anchor\"", 0), 0U);

    // Over the panel's strip: on the screen, not inside the available area.
    measure.popover = QRect(451, 60, 320, 732);
    json = StatusPopoverGeometry::toJson(measure);
    EXPECT_EQ(json["fullyOnScreen"], true);
    EXPECT_EQ(json["insideAvailableArea"], false);
    // Past the screen's edge, and under a top panel's item.
    measure.anchor = { QRect(1250, 2, 24, 24), DropdownPlacement::PanelEdge::top };
    measure.popover = QRect(1100, 28, 320, 400);
    json = StatusPopoverGeometry::toJson(measure);
    EXPECT_EQ(json["belowAnchor"], true);
    EXPECT_EQ(json["fullyOnScreen"], false);
    // A panel that tells no rectangle of the item; opened by a click.
    measure.button.reset();
    measure.event = "Trigger";
    json = StatusPopoverGeometry::toJson(measure);
    EXPECT_EQ(json["buttonFlipped"], false);
    EXPECT_EQ(json["button"]["width"], 0);
    EXPECT_EQ(json["event"], "Trigger");
    // Not shown: all zero.
    measure.popover = QRect();
    json = StatusPopoverGeometry::toJson(measure);
    EXPECT_EQ(json["popover"]["width"], 0);
    EXPECT_EQ(json["fullyOnScreen"], false);
}

struct PlacementCase {
    const char* name;
    std::optional<QRect> item;
    QPoint cursor;
    std::optional<QRect> available;
    DropdownPlacement::PanelEdge edge;
    // For 400 px of content, then for 5000.
    QRect small;
    QRect tall;
};

class DropdownPlacementTest : public ::testing::TestWithParam<PlacementCase> { };

// The side next to the panel: where the dropdown meets it.
int panelSide(const QRect& frame, DropdownPlacement::PanelEdge edge)
{
    switch (edge) {
    case DropdownPlacement::PanelEdge::top:
        return frame.top();
    case DropdownPlacement::PanelEdge::bottom:
        return frame.bottom();
    case DropdownPlacement::PanelEdge::left:
        return frame.left();
    case DropdownPlacement::PanelEdge::right:
        return frame.right();
    }
    return 0;
}

TEST_P(DropdownPlacementTest, OpensAwayFromThePanelAndKeepsThatSideAsItGrows)
{
    const auto& c = GetParam();
    const std::optional<QRect> screen = c.available ? std::optional(QRect(0, 0, 1280, 800)) : std::nullopt;
    const auto anchor = DropdownPlacement::anchor(c.item, c.cursor, screen, c.available);
    EXPECT_EQ(anchor.edge, c.edge);
    const auto small = DropdownPlacement::frame(anchor, c.available, QSize(320, 400));
    const auto tall = DropdownPlacement::frame(anchor, c.available, QSize(320, 5000));
    EXPECT_EQ(small, c.small);
    EXPECT_EQ(tall, c.tall);
    EXPECT_EQ(panelSide(small, c.edge), panelSide(tall, c.edge));
    if (c.available) {
        EXPECT_TRUE(c.available->contains(small)) << small.x() << "," << small.y();
        EXPECT_TRUE(c.available->contains(tall)) << tall.x() << "," << tall.y();
    }
}

using Edge = DropdownPlacement::PanelEdge;
// A 28-px panel on each side of a 1280 x 800 screen.
const QRect kBelowTopPanel(0, 28, 1280, 772);
const QRect kAboveBottomPanel(0, 0, 1280, 772);
const QRect kRightOfLeftPanel(28, 0, 1252, 800);
const QRect kLeftOfRightPanel(0, 0, 1252, 800);
const QRect kWholeScreen(0, 0, 1280, 800);

INSTANTIATE_TEST_SUITE_P(Cases, DropdownPlacementTest,
    ::testing::Values(
        // Under an item in the top panel, centred on it; tall content is capped at the available
        // height less 40.
        PlacementCase { "topPanel", QRect(600, 2, 24, 24), {}, kBelowTopPanel, Edge::top, QRect(451, 28, 320, 400),
            QRect(451, 28, 320, 732) },
        // An item at the right end keeps the dropdown on the screen.
        PlacementCase { "topPanelRightEnd", QRect(1250, 2, 24, 24), {}, kBelowTopPanel, Edge::top,
            QRect(960, 28, 320, 400), QRect(960, 28, 320, 732) },
        // A bottom panel: above the item, growing upwards from the panel.
        PlacementCase { "bottomPanel", QRect(600, 774, 24, 24), {}, kAboveBottomPanel, Edge::bottom,
            QRect(451, 372, 320, 400), QRect(451, 40, 320, 732) },
        // Side panels: beside the item, from its top, moved up only as far as the screen asks.
        PlacementCase { "leftPanel", QRect(2, 600, 24, 24), {}, kRightOfLeftPanel, Edge::left, QRect(28, 400, 320, 400),
            QRect(28, 40, 320, 760) },
        PlacementCase { "rightPanel", QRect(1254, 100, 24, 24), {}, kLeftOfRightPanel, Edge::right,
            QRect(932, 100, 320, 400), QRect(932, 40, 320, 760) },
        // No tray geometry: the cursor in a panel that reserves its strip.
        PlacementCase { "cursorInBottomPanel", std::nullopt, QPoint(900, 790), kAboveBottomPanel, Edge::bottom,
            QRect(740, 372, 320, 400), QRect(740, 40, 320, 732) },
        // A panel that reserves nothing: the screen edge nearest the cursor.
        PlacementCase { "cursorNearTop", std::nullopt, QPoint(900, 20), kWholeScreen, Edge::top,
            QRect(740, 21, 320, 400), QRect(740, 21, 320, 760) },
        PlacementCase { "cursorNearBottom", std::nullopt, QPoint(300, 785), kWholeScreen, Edge::bottom,
            QRect(140, 385, 320, 400), QRect(140, 25, 320, 760) },
        PlacementCase { "cursorNearRight", std::nullopt, QPoint(1270, 300), kWholeScreen, Edge::right,
            QRect(950, 300, 320, 400), QRect(950, 40, 320, 760) },
        // Without a screen at most 860, under the item.
        PlacementCase { "noScreen", QRect(600, 0, 24, 24), {}, std::nullopt, Edge::top, QRect(451, 24, 320, 400),
            QRect(451, 24, 320, 860) }),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace tallyvane
