#pragma once

#include <QObject>

#include <filesystem>
#include <memory>

namespace tallyvane {

class AsyncChild;

// "codex login" run for the setup assistant: the executable with that one argument, no shell, its
// input closed at once and its output discarded; it opens the browser itself. Ending it sends
// SIGTERM to its process group and SIGKILL 2 s later. `ended` arrives on the main thread.
class CodexSignIn : public QObject {
    Q_OBJECT
public:
    // Throws MeterError when the tool cannot be started.
    CodexSignIn(const std::filesystem::path& executable, QObject* parent = nullptr);
    ~CodexSignIn() override;

    bool running() const;
    void terminate();

signals:
    void ended();

private:
    std::unique_ptr<AsyncChild> m_child;
};

} // namespace tallyvane
