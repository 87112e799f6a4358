#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <stop_token>
#include <string>

#include "MeterCore/AppSettings.h"
#include "MeterCore/BoundedHTTP.h"
#include "WeatherCore/WeatherServiceConfiguration.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

class AppModel;

// Tests and stores the user's keys for the keys page, which only watches: the work lives here, on
// the weather store, so a page closed while a test runs loses nothing and crashes nothing, and
// the key is still saved when the test succeeds. The request goes through BoundedHTTP to the
// provider's host alone; every keyring call runs off the main thread (a locked keyring may ask to
// be unlocked). Outcomes arrive on the main thread as signals. Main thread only.
class WeatherKeyTests : public QObject {
    Q_OBJECT
public:
    explicit WeatherKeyTests(AppModel& model, QObject* parent = nullptr);
    // Stops the requests in flight; their outcomes are dropped.
    ~WeatherKeyTests() override;

    // The session and host table key tests use (tests point them at loopback); by default a
    // fresh KeyedWeather session per test and the real hosts.
    void setTransport(std::shared_ptr<BoundedHTTP> session, WeatherServiceConfiguration services);

    // One live forecast request for the place with the key; a forecast saves the key in one
    // keyring call and tells the central model that the keys changed, which reads the keyring again
    // and refreshes the weather with the new source. Ends with `tested`, whose status line is
    // "Working. <n> hours of forecast received." or our own sentence for the failure (never a
    // library's text, which could quote the keyed address or the body).
    void testAndSave(WeatherSource source, const std::string& key, const Place& place);
    // Removes the key, then tells the model; ends with `removed`.
    void remove(WeatherSource source);
    // Reads which sources have a key; ends with `savedRead`.
    void readSaved();

signals:
    void tested(tallyvane::WeatherSource source, bool saved, const QString& status);
    void removed(tallyvane::WeatherSource source);
    void savedRead(const QList<tallyvane::WeatherSource>& sources);

private:
    // Runs `work` on a pool thread and `done` with its result on the main thread while this lives.
    template <class Work, class Done> void offMainThread(Work work, Done done);

    AppModel& m_model;
    std::shared_ptr<BoundedHTTP> m_session;
    WeatherServiceConfiguration m_services;
    std::stop_source m_stop;
};

} // namespace tallyvane
