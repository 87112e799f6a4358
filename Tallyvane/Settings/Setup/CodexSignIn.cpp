/*
 * Runs the sign-in tool as an AsyncChild and turns its exit into the `ended` signal, whatever the
 * exit code was. The exit is reported on another thread, so it crosses to the main one as a queued
 * call.
 */
#include "Tallyvane/Settings/Setup/CodexSignIn.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "MeterCore/AsyncChild.h"

namespace tallyvane {

CodexSignIn::CodexSignIn(const std::filesystem::path& executable, QObject* parent)
    : QObject(parent)
{
    QPointer<CodexSignIn> self(this);
    AsyncChild::Handlers handlers {
        .output = [](std::string_view) {},
        .errors = [](std::string_view) {},
        // The reader thread reports the end; the step hears of it on the main thread, if still there.
        .exited =
            [self](int) {
                // qApp is the receiver because it outlives this object. `self` is tested inside
                // the queued call, at the moment of emitting, as the object may be deleted while
                // the call waits.
                QMetaObject::invokeMethod(
                    qApp,
                    [self] {
                        if (self)
                            emit self->ended();
                    },
                    Qt::QueuedConnection);
            },
    };
    m_child = std::make_unique<AsyncChild>(
        executable, std::vector<std::string> { "login" }, std::nullopt, std::nullopt, std::move(handlers));
    m_child->closeInput();
}

// Defined here because the header only declares AsyncChild, and unique_ptr needs the complete type
// to delete it.
CodexSignIn::~CodexSignIn() = default;

bool CodexSignIn::running() const
{
    return m_child && m_child->running();
}

void CodexSignIn::terminate()
{
    if (m_child)
        m_child->terminate();
}

} // namespace tallyvane
