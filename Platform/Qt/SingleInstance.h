#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include <QObject>

#include "MeterCore/FileDescriptor.h"

class QLocalServer;

namespace tallyvane {

// One running program per user: the first instance holds an flock on "instance.lock" and listens
// on "instance.socket" in a private folder; a later one asks it to show its main window. The
// kernel drops the lock when the holder ends, so a crash leaves nothing to clean up.
// Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // $XDG_RUNTIME_DIR/Tallyvane, or a per-user folder under the temporary folder without it.
    static std::filesystem::path standardFolder();

    explicit SingleInstance(std::filesystem::path folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the first instance (and listens for later ones); false when
    // another holds the lock, or the folder is not a private folder of this user.
    bool claim();
    // From a later instance: asks the first to show its window; true once it acknowledged.
    bool askFirstToShow(std::chrono::milliseconds timeout) const;

signals:
    // A later instance asked for the main window.
    void showRequested();

private:
    void answer();

    std::filesystem::path m_folder;
    FileDescriptor m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace tallyvane
