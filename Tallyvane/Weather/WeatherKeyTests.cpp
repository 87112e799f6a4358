/*
 * Runs the slow work on weather keys, which is testing, saving, removing and looking them up, on
 * the global thread pool and reports back by signal. Each public operation copies what it needs
 * into a work closure on the calling thread and hands it to offMainThread with a second closure
 * that receives the result. That second closure runs on the main thread, where it may touch the
 * model and emit. A shared stop source links requests in flight to the object's lifetime.
 */
#include "Tallyvane/Weather/WeatherKeyTests.h"

#include <QPointer>
#include <QThreadPool>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/MainThread.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherIssueSentence.h"
#include "WeatherCore/WeatherKeys.h"

namespace tallyvane {

namespace {

struct KeyTestOutcome {
    bool saved = false;
    std::string status;
};

} // namespace

WeatherKeyTests::WeatherKeyTests(AppModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
}

WeatherKeyTests::~WeatherKeyTests()
{
    // Work already on the pool is not waited for. It holds its own copies and a stop token, so it
    // can finish after this object is gone.
    m_stop.request_stop();
}

void WeatherKeyTests::setTransport(std::shared_ptr<BoundedHTTP> session, WeatherServiceConfiguration services)
{
    m_session = std::move(session);
    m_services = std::move(services);
}

template <class Work, class Done> void WeatherKeyTests::offMainThread(Work work, Done done)
{
    // The worker holds only a shared pointer: the QPointer inside is read on the main thread alone.
    auto self = std::make_shared<const QPointer<WeatherKeyTests>>(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)]() mutable {
        // The init capture calls work() here on the pool thread, before anything is posted; only
        // the finished result travels to the main thread.
        MainThread::post([self, done = std::move(done), result = work()]() mutable {
            if (WeatherKeyTests* live = self->data())
                done(*live, std::move(result));
        });
    });
}

void WeatherKeyTests::testAndSave(WeatherSource source, const std::string& key, const Place& place)
{
    // The test keeps its own reference to the session, so a later setTransport affects the next
    // test and not this one.
    auto session = m_session ? m_session : KeyedWeather::makeSession();
    auto work = [source, key, place, session, services = m_services, keys = m_model.weatherKeys(),
                    now = m_model.clock().now(), stop = m_stop.get_token()] {
        // A failed test throws before the save, so the key is not stored. A failed save lands in
        // the same handler and is reported as not saved. Catching everything also keeps exceptions
        // from leaving the pool thread.
        try {
            const auto forecast = KeyedWeather::testKey(source, key, place, *session, now, stop, services);
            WeatherKeys::save(*keys, key, source);
            return KeyTestOutcome { true,
                fmt::format("Working. {} of forecast received.",
                    CountText::of(static_cast<std::int64_t>(forecast.points.size()), "hour")) };
        } catch (...) {
            return KeyTestOutcome { false, WeatherIssueSentence::of(std::current_exception()) };
        }
    };
    offMainThread(std::move(work), [source](WeatherKeyTests& self, KeyTestOutcome outcome) {
        // The model hears of the key before the signal goes out, and only when one was stored.
        if (outcome.saved)
            self.m_model.weatherKeysChanged();
        emit self.tested(source, outcome.saved, QString::fromStdString(outcome.status));
    });
}

void WeatherKeyTests::remove(WeatherSource source)
{
    auto work = [source, keys = m_model.weatherKeys()] {
        WeatherKeys::remove(*keys, source);
        // The value carries no meaning; offMainThread stores the result of the work in a capture,
        // which cannot be void.
        return true;
    };
    offMainThread(std::move(work), [source](WeatherKeyTests& self, bool) {
        self.m_model.weatherKeysChanged();
        emit self.removed(source);
    });
}

void WeatherKeyTests::readSaved()
{
    auto work = [keys = m_model.weatherKeys()] {
        QList<WeatherSource> sources;
        for (const auto source : KeyedWeather::sources())
            if (WeatherKeys::hasKey(*keys, source))
                sources.append(source);
        return sources;
    };
    offMainThread(
        std::move(work), [](WeatherKeyTests& self, QList<WeatherSource> sources) { emit self.savedRead(sources); });
}

} // namespace tallyvane
