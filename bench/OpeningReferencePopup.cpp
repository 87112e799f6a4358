// A panel's own popup, for setting the program's dropdown openings against under the same load:
// a clock popup (a calendar under the time) in a frameless Qt::Popup, toggled by an Activate call
// over the session bus as a status item is, built at its first opening and kept. Run with
// TALLYVANE_POPUP_LOG set, its expose is noted as the program's are.
//
//   OpeningReferencePopup <bus name to own>

#include <QCalendarWidget>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "Tallyvane/App/PopupPaintLog.h"
#include "Tallyvane/App/StallWatchdog.h"

namespace {

class ClockPopup final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierItem\"><method name=\"Activate\">"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Activate"))
            return false;
        toggle();
        return connection.send(message.createReply());
    }

private:
    void toggle()
    {
        if (m_popup && m_popup->isVisible()) {
            m_popup->close();
            return;
        }
        if (!m_popup) {
            m_popup = std::make_unique<QFrame>(nullptr, Qt::Popup | Qt::FramelessWindowHint);
            m_popup->setWindowTitle(QStringLiteral("Reference popup"));
            m_popup->setFrameShape(QFrame::StyledPanel);
            auto* layout = new QVBoxLayout(m_popup.get());
            m_time = new QLabel(m_popup.get());
            m_time->setAlignment(Qt::AlignCenter);
            layout->addWidget(m_time);
            layout->addWidget(new QCalendarWidget(m_popup.get()));
        }
        m_time->setText(QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat));
        m_popup->adjustSize();
        m_popup->move(1270 - m_popup->width(), 30);
        m_popup->show();
    }

    std::unique_ptr<QFrame> m_popup;
    QLabel* m_time = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    tallyvane::WatchedApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: OpeningReferencePopup <bus name to own>\n", stderr);
        return 2;
    }
    const auto log = tallyvane::PopupPaintLog::fromEnvironment();
    application.setPopupLog(log.get());
    ClockPopup popup;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/StatusNotifierItem"), &popup)
        || !bus.registerService(QString::fromLocal8Bit(argv[1]))) {
        std::fputs("OpeningReferencePopup: the session bus is not reachable\n", stderr);
        return 1;
    }
    const int status = QApplication::exec();
    application.setPopupLog(nullptr);
    return status;
}
