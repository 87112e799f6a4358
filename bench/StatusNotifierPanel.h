#pragma once

#include <benchmark/benchmark.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <memory>
#include <string>

#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "bench/QtBenchmarkMain.h"

// A panel for the benchmark's own status items, on a thread and a session-bus connection of its
// own: it owns org.kde.StatusNotifierWatcher, so the tray's items register with it over D-Bus, and it
// reads an item's IconPixmap and ToolTip back as a panel does after NewIcon and NewToolTip, so an
// update's cost includes that read. It must be started before the tray shows an item: the tray picks
// the StatusNotifier route only where a watcher is there.
class StatusNotifierPanel {
public:
    // What one read brought back.
    struct Read {
        bool ok = true;
        int pixmaps = 0;
        qint64 bytes = 0;
    };

    // None without a session bus.
    static std::unique_ptr<StatusNotifierPanel> start()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            return nullptr;
        std::unique_ptr<StatusNotifierPanel> panel(new StatusNotifierPanel);
        panel->m_thread.reset(QThread::create([raw = panel.get()] { raw->run(); }));
        panel->m_thread->start();
        panel->m_ready.acquire();
        if (!panel->m_registered)
            return nullptr;
        return panel;
    }

    ~StatusNotifierPanel()
    {
        if (m_registered)
            QMetaObject::invokeMethod(
                m_context, [this] { m_loop->quit(); }, Qt::QueuedConnection);
        m_thread->wait();
    }

    // The bus names of the items registered so far, in order.
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

    // Reads the properties named from the item on the panel's thread while the calling thread runs
    // its event loop, which is where Qt answers them.
    Read read(const QString& item, bool icon, bool toolTip)
    {
        Read result;
        QEventLoop wait;
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                if (icon)
                    readIcon(item, result);
                if (toolTip)
                    result.ok = get(item, QStringLiteral("ToolTip")).type() == QDBusMessage::ReplyMessage && result.ok;
                QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        wait.exec();
        return result;
    }

private:
    class Watcher final : public QDBusVirtualObject {
    public:
        explicit Watcher(StatusNotifierPanel& panel)
            : m_panel(panel)
        {
        }
        QString introspect(const QString&) const override
        {
            return QStringLiteral(
                "<interface name=\"org.kde.StatusNotifierWatcher\">"
                "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/></method>"
                "<method name=\"RegisterStatusNotifierHost\"><arg type=\"s\" direction=\"in\"/></method>"
                "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
                "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                "</interface>");
        }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
        {
            const auto arguments = message.arguments();
            if (message.member() == QLatin1String("RegisterStatusNotifierItem") && !arguments.isEmpty()) {
                QString service = arguments.first().toString();
                // An item may name its object path instead; its bus name is then the sender's.
                if (service.startsWith(QLatin1Char('/')))
                    service = message.service();
                {
                    QMutexLocker lock(&m_panel.m_mutex);
                    m_panel.m_items << service;
                }
                return connection.send(message.createReply());
            }
            if (message.member() == QLatin1String("RegisterStatusNotifierHost"))
                return connection.send(message.createReply());
            if (message.member() == QLatin1String("Get") && arguments.size() == 2) {
                const QString name = arguments.at(1).toString();
                QVariant value;
                if (name == QLatin1String("RegisteredStatusNotifierItems")) {
                    QMutexLocker lock(&m_panel.m_mutex);
                    value = m_panel.m_items;
                } else if (name == QLatin1String("IsStatusNotifierHostRegistered")) {
                    value = true;
                } else if (name == QLatin1String("ProtocolVersion")) {
                    value = 0;
                } else {
                    return false;
                }
                return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            }
            return false;
        }

    private:
        StatusNotifierPanel& m_panel;
    };

    StatusNotifierPanel() = default;

    void run()
    {
        const QString name = QStringLiteral("tallyvane-bench-panel");
        {
            QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            m_connection = &connection;
            Watcher watcher(*this);
            QObject context;
            QEventLoop loop;
            m_context = &context;
            m_loop = &loop;
            m_registered = connection.isConnected()
                && connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher)
                && connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            m_ready.release();
            if (m_registered)
                loop.exec();
            connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        }
        QDBusConnection::disconnectFromBus(name);
    }

    QDBusMessage get(const QString& item, const QString& property)
    {
        auto call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << property;
        return m_connection->call(call, QDBus::Block, 5000);
    }

    // IconPixmap is a(iiay): every size the item offers, each width × height × 4 bytes.
    void readIcon(const QString& item, Read& result)
    {
        const auto reply = get(item, QStringLiteral("IconPixmap"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            result.ok = false;
            return;
        }
        const auto argument = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray data;
            argument.beginStructure();
            argument >> width >> height >> data;
            argument.endStructure();
            result.ok = result.ok && data.size() == qint64(width) * height * 4;
            ++result.pixmaps;
            result.bytes += data.size();
        }
        argument.endArray();
    }

    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    bool m_registered = false;
    QDBusConnection* m_connection = nullptr;
    QObject* m_context = nullptr;
    QEventLoop* m_loop = nullptr;
    mutable QMutex m_mutex;
    QStringList m_items;
};

// A tray's updates of one item timed as the panel gets them: tray.update() (the signature, the face
// drawn, the image and tooltip handed to Qt's D-Bus tray) and the panel reading back what was
// announced (IconPixmap after a new image, ToolTip after a new tooltip), which is when Qt encodes
// the image. The time is the main thread's CPU; the panel decodes on its own thread.
class PanelUpdates {
public:
    // Waits for the tray's item `id` to register with the panel (the tray must already show it).
    PanelUpdates(
        StatusNotifierPanel& panel, tallyvane::StatusItemTray& tray, const std::string& id, qsizetype registered)
        : m_panel(panel)
        , m_tray(tray)
        , m_icon(tray.trayIcon(id))
    {
        const QDeadlineTimer deadline(5000);
        while (m_icon != nullptr && panel.items().size() == registered && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (m_icon == nullptr || panel.items().size() == registered)
            return;
        m_service = panel.items().last();
        // What the panel reads when an item appears; left out of the figures.
        m_panel.read(m_service, true, true);
    }

    // Empty when the item is not in the panel.
    QString failure() const
    {
        if (m_icon == nullptr)
            return QStringLiteral("the item is not shown");
        return m_service.isEmpty() ? QStringLiteral("the item never registered with the panel") : QString();
    }

    // One update; the main thread's CPU seconds.
    double update()
    {
        const qint64 image = m_icon->icon().cacheKey();
        const QString toolTip = m_icon->toolTip();
        QElapsedTimer wallClock;
        wallClock.start();
        const double before = threadCPUSeconds();
        m_tray.update();
        const bool imageSent = m_icon->icon().cacheKey() != image;
        const bool toolTipSent = m_icon->toolTip() != toolTip;
        if (imageSent || toolTipSent) {
            const auto read = m_panel.read(m_service, imageSent, toolTipSent);
            m_failed = m_failed || !read.ok;
            m_pixmaps += read.pixmaps;
            m_bytes += double(read.bytes);
        }
        const double spent = threadCPUSeconds() - before;
        m_wall += double(wallClock.nsecsElapsed()) / 1e3;
        m_images += imageSent;
        m_toolTips += toolTipSent;
        return spent;
    }

    // Per update: the share that sent an image or a tooltip, the pixmaps and bytes the panel read
    // and the wall time; an error where a read failed or brought a pixmap of the wrong size.
    void report(benchmark::State& state) const
    {
        if (m_failed)
            state.SkipWithError("a read from the item failed or brought a pixmap of the wrong size");
        state.counters["images"] = benchmark::Counter(m_images, benchmark::Counter::kAvgIterations);
        state.counters["tooltips"] = benchmark::Counter(m_toolTips, benchmark::Counter::kAvgIterations);
        state.counters["pixmaps"] = benchmark::Counter(m_pixmaps, benchmark::Counter::kAvgIterations);
        state.counters["bytes"] = benchmark::Counter(m_bytes, benchmark::Counter::kAvgIterations);
        state.counters["wall_us"] = benchmark::Counter(m_wall, benchmark::Counter::kAvgIterations);
    }

private:
    StatusNotifierPanel& m_panel;
    tallyvane::StatusItemTray& m_tray;
    const tallyvane::PanelIcon* m_icon;
    QString m_service;
    bool m_failed = false;
    double m_images = 0;
    double m_toolTips = 0;
    double m_pixmaps = 0;
    double m_bytes = 0;
    double m_wall = 0;
};

// runQtBenchmarks with a panel started before any tray icon (Qt looks for a D-Bus panel once);
// `panel` points to it while the benchmarks run, and stays null where none can be started.
inline int runQtBenchmarksWithPanel(int argc, char** argv, StatusNotifierPanel*& panel)
{
    return runQtBenchmarks(argc, argv, [&panel] {
        auto started = StatusNotifierPanel::start();
        panel = started.get();
        return started;
    });
}
