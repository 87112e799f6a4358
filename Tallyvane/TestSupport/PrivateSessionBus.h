#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace tallyvane {

// A dbus-daemon of the test's own and, on request, a python3-dbusmock template on it (the
// notification daemon, logind), so a test talks to real D-Bus services without touching the
// machine's buses. Everything it started ends with it.
class PrivateSessionBus {
public:
    static constexpr const char* kConnectionName = "tallyvane-test-bus";

    // Starts the daemon and connects; check connected() (a gtest ASSERT cannot run here). The
    // daemon reads a configuration of its own, without the machine's service folders: on a
    // desktop the session configuration would start the installed notification daemon or keyring
    // on the first call to them.
    PrivateSessionBus()
    {
        const QString configuration = m_folder.filePath("bus.conf");
        std::ofstream(configuration.toStdString())
            << "<busconfig><type>session</type><listen>unix:dir=" << m_folder.path().toStdString()
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        m_daemon.start("dbus-daemon", { "--config-file=" + configuration, "--nofork", "--print-address=1" });
        if (!m_daemon.waitForReadyRead(10'000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, kConnectionName));
    }
    // Leaves the bus while the daemon still runs, so the connection's thread is not still handling
    // a lost socket while the connection is taken down (a sanitizer run once crashed in that thread
    // at exit when the daemon was killed first).
    ~PrivateSessionBus()
    {
        for (auto& mock : m_mocks)
            stop(*mock);
        m_bus.reset();
        QDBusConnection::disconnectFromBus(kConnectionName);
        stop(m_daemon);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool connected() const { return m_bus && m_bus->isConnected(); }
    QDBusConnection& bus() { return *m_bus; }
    // The daemon's address, for services of a test's own (as DBUS_SYSTEM_BUS_ADDRESS, say).
    const QString& address() const { return m_address; }

    // Runs the dbusmock template on this bus, logging calls to `log`, and waits until it owns
    // `service`; false when it did not within 15 s.
    bool startMock(const QString& templateName, const QString& service, const std::filesystem::path& log)
    {
        auto& mock = *m_mocks.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        mock.setProcessEnvironment(environment);
        mock.start("/usr/bin/python3",
            { "-m", "dbusmock", "--session", "--template", templateName, "-l", QString::fromStdString(log.string()) });
        QElapsedTimer timer;
        timer.start();
        while (!m_bus->interface()->isServiceRegistered(service)) {
            if (timer.elapsed() > 15'000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Ends every template started so far, as a desktop service that quits: its names leave the bus.
    void stopMocks()
    {
        for (auto& mock : m_mocks)
            stop(*mock);
        m_mocks.clear();
    }

    static std::string read(const std::filesystem::path& file)
    {
        std::ifstream stream(file);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

private:
    static void stop(QProcess& process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QTemporaryDir m_folder; // the configuration and the socket
    QProcess m_daemon;
    std::vector<std::unique_ptr<QProcess>> m_mocks;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace tallyvane
