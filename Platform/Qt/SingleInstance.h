#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QPointer>

#include "MeterCore/FileDescriptor.h"

class QSocketNotifier;

namespace tallyvane {

// One running program per data folder, whatever the environment says about runtime folders: the
// first instance holds an flock on "instance.lock" in the data folder and listens on a socket in a
// private runtime folder, whose path it writes into the lock file; a later instance reads that path
// and asks the first to show its main window. The kernel drops the lock when the holder ends, so a
// crash leaves nothing to clean up. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first, // this process holds the lock
        later, // another process holds it
        unavailable, // the lock file cannot be made, or is unusable and cannot be moved aside
    };
    // A sentence for the user about a folder or file that was refused.
    using Notice = std::function<void(const std::string& message)>;

    // The socket path in the lock file's text: one absolute path and a line feed; none otherwise.
    static std::optional<std::filesystem::path> recordedSocket(std::string_view lockText);

    // $XDG_RUNTIME_DIR/Tallyvane, or "tallyvane-<uid>" under the temporary folder without it.
    static std::filesystem::path standardSocketFolder();

    // lockFolder: the data folder (it must exist). socketFolder: where the socket should live; one
    // that is not a private folder of this user is refused with a notice, and a fresh private
    // folder under the temporary folder is used instead.
    SingleInstance(
        std::filesystem::path lockFolder, std::filesystem::path socketFolder, Notice notice, QObject* parent = nullptr);
    // Removes the socket, and the folder when it was made fresh for it.
    ~SingleInstance() override;

    // Takes the lock without touching any other file. A lock file this user cannot use (a link, a
    // folder, a FIFO, another user's, one it may not read and write) is first moved aside as
    // "instance.lock.unreadable-<time>" with a notice; one that cannot be moved is refused with a
    // notice naming what to remove.
    Claim claim();
    // For the first instance, once the application object exists: listens for later instances and
    // records where. False (with a notice) when no socket could be made; the lock is held all the
    // same.
    bool listen();
    // From a later instance: asks the first to show its window, handing on the activation token
    // the desktop gave this start (Wayland grants focus only with one); a token that is not a
    // plain word of at most kMaxActivationToken bytes is not handed on. True once acknowledged.
    bool askFirstToShow(std::chrono::milliseconds timeout, std::string_view activationToken = {}) const;
    static constexpr std::size_t kMaxActivationToken = 255;
    // Printable ASCII without blanks, 1 to kMaxActivationToken bytes.
    static bool isActivationToken(std::string_view text);

    std::filesystem::path lockFile() const { return m_lockFolder / "instance.lock"; }
    // Where this instance listens, once it does.
    const std::optional<std::filesystem::path>& socketFile() const { return m_socketFile; }

signals:
    // A later instance asked for the main window; the token it handed on, or empty.
    void showRequested(const QString& activationToken);

private:
    // Opens the lock file into m_lock: empty when it is usable, else why not (m_lockUnusable tells
    // whether the file itself is at fault).
    std::string openLock();
    class Peer;

    void accept();
    // Keeps a connection that has not said its whole line yet.
    void hold(FileDescriptor connection);
    // Answers what the peer said; true once it is done with (answered, refused or gone).
    bool hear(int peer);
    std::optional<std::filesystem::path> makeSocketFolder();
    void removeFormerSocket() const;

    std::filesystem::path m_lockFolder;
    std::filesystem::path m_socketFolder;
    Notice m_notice;
    FileDescriptor m_lock;
    bool m_lockUnusable = false;
    FileDescriptor m_listener;
    std::unique_ptr<QSocketNotifier> m_acceptable;
    // The peers held now, oldest first (entries of peers already gone are null).
    std::deque<QPointer<Peer>> m_peers;
    std::optional<std::filesystem::path> m_socketFile;
    std::optional<std::filesystem::path> m_freshFolder;
};

} // namespace tallyvane
