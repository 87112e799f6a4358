/*
 * Collects the sources of one event loop turn in a set and writes them as one line when the loop
 * is about to block. An application-wide event filter and outside calls to note() both feed that
 * set through a single Recorder. It must be installed after the application object exists, since
 * the Recorder attaches to that object and its dispatcher.
 */
#include "Platform/Qt/WakeLog.h"

#include <cstdio>
#include <ctime>
#include <set>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QTimerEvent>

namespace tallyvane::WakeLog {

namespace {

double seconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// An unnamed QTimer owned by a Poller gives "QTimer in Poller"; with the name "tick" it gives
// "QTimer/tick in Poller".
QString describe(const QObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        name += QLatin1Char('/') + object->objectName();
    // An unnamed helper tells little; its owner tells where it belongs.
    if (object->parent() && (object->objectName().isEmpty() || name.startsWith(QLatin1String("Q"))))
        name += QLatin1String(" in ") + QString::fromLatin1(object->parent()->metaObject()->className());
    return name;
}

class Recorder final : public QObject {
public:
    explicit Recorder(std::FILE* file)
        : m_file(file)
    {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Recorder::turnEnded);
        m_turnStart = seconds(CLOCK_THREAD_CPUTIME_ID);
        QCoreApplication::instance()->installEventFilter(this);
    }

    // A set, so a source that fires several times in one turn is listed once.
    void add(const QString& source) { m_sources.insert(source); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer: {
            // A timer event sent straight to an object, as with startTimer, has no QTimer to ask
            // for its interval, so the receiver itself is described.
            const auto* timer = qobject_cast<QTimer*>(watched);
            QString source
                = timer ? QStringLiteral("QTimer %1 ms").arg(timer->interval()) : QStringLiteral("timer event");
            add(source + QLatin1String(" of ") + describe(timer && timer->parent() ? timer->parent() : watched));
            break;
        }
        case QEvent::SockAct:
            add(QLatin1String("socket of ") + describe(watched));
            break;
        case QEvent::MetaCall:
            add(QLatin1String("queued call to ") + describe(watched));
            break;
        case QEvent::UpdateRequest:
        case QEvent::Paint:
            add(QLatin1String("paint of ") + describe(watched));
            break;
        default:
            break;
        }
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

private:
    void turnEnded()
    {
        const double cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
        if (!m_sources.empty()) {
            QString line;
            for (const auto& source : m_sources)
                line += (line.isEmpty() ? QString() : QStringLiteral(";")) + source;
            // Spaces separate the line's three fields, so a source such as "QTimer 500 ms" is
            // written "QTimer_500_ms".
            line.replace(QLatin1Char(' '), QLatin1Char('_'));
            std::fprintf(m_file, "%.3f %.0f %s\n", seconds(CLOCK_MONOTONIC), (cpu - m_turnStart) * 1e6,
                line.toUtf8().constData());
            std::fflush(m_file);
            m_sources.clear();
        }
        // Also reset after a turn with no sources, so its CPU time is not charged to the next one.
        // The time was read before the line was written, so the cost of writing counts towards the
        // following turn.
        m_turnStart = cpu;
    }

    std::FILE* m_file;
    std::set<QString> m_sources;
    double m_turnStart = 0;
};

Recorder* g_recorder = nullptr;

} // namespace

void installFromEnvironment()
{
    const QByteArray path = qgetenv("TALLYVANE_WAKE_LOG");
    if (path.isEmpty() || g_recorder)
        return;
    if (std::FILE* file = std::fopen(path.constData(), "a"))
        g_recorder = new Recorder(file);
}

bool recording()
{
    return g_recorder != nullptr;
}

void note(const QString& source)
{
    if (g_recorder)
        g_recorder->add(source);
}

} // namespace tallyvane::WakeLog
