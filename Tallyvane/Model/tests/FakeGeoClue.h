#pragma once

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <memory>
#include <string>

#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/TestSupport/PrivateSessionBus.h"

namespace tallyvane {

// A private bus standing in for the system bus, and on request our fake position service on it
// (tests/data/fake-geoclue.py, reached through DBUS_SYSTEM_BUS_ADDRESS). Ends what it started.
class FakeGeoClue {
public:
    explicit FakeGeoClue(std::filesystem::path folder)
        : m_log(std::move(folder) / "geoclue.log")
    {
    }
    ~FakeGeoClue()
    {
        if (m_service.state() != QProcess::NotRunning) {
            m_service.kill();
            m_service.waitForFinished(5000);
        }
    }

    bool connected() const { return m_bus.connected(); }
    QDBusConnection& bus() { return m_bus.bus(); }

    // Starts the service with `arguments` ("--answer", "deny", "--fix", "59.9,10.7", …) and waits
    // until it owns its name; false when it did not within 15 s.
    bool start(QStringList arguments)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address());
        m_service.setProcessEnvironment(environment);
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        arguments << "--log" << QString::fromStdString(m_log.string());
        m_service.start("/usr/bin/python3", QStringList { TALLYVANE_TEST_DATA "/fake-geoclue.py" } + arguments);
        QElapsedTimer timer;
        timer.start();
        while (!m_bus.bus().interface()->isServiceRegistered("org.freedesktop.GeoClue2")) {
            if (timer.elapsed() > 15'000 || m_service.state() == QProcess::NotRunning)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // The calls the service received, one per line.
    std::string log() const { return PrivateSessionBus::read(m_log); }
    // Runs the event loop until the log holds `text`; false after ten seconds. The file is looked
    // at every 20 ms: its growth is no event of this process.
    bool waitForLog(const std::string& text)
    {
        QElapsedTimer timer;
        timer.start();
        while (log().find(text) == std::string::npos) {
            if (timer.elapsed() > 10'000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

private:
    PrivateSessionBus m_bus;
    std::filesystem::path m_log;
    QProcess m_service;
};

} // namespace tallyvane
