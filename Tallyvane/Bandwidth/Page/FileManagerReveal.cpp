/*
 * Asks the desktop over D-Bus to show a file and falls back to opening its parent folder. show()
 * checks the path, builds both URLs and then either opens the folder at once or sends the call and
 * returns. In the second case a watcher receives the reply later and chooses the final outcome.
 */
#include "Tallyvane/Bandwidth/Page/FileManagerReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

#include <filesystem>

namespace tallyvane::FileManagerReveal {

Outcome show(const std::string& path, const QDBusConnection& bus, const std::function<void(const QUrl&)>& openFolder,
    std::function<void(Outcome)> finished, int answerMilliseconds)
{
    const std::filesystem::path file(path);
    std::error_code error;
    if (path.empty() || !file.is_absolute() || !std::filesystem::exists(file, error))
        return Outcome::refused;
    // Normalising is purely textual: "/a/b/../c.txt" gives "/a/c.txt", with "/a" as its folder.
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.lexically_normal().string()));
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(file.lexically_normal().parent_path().string()));
    // Copies are captured because the reply handler runs after show() has returned, when the
    // openFolder reference may be gone.
    const auto open = [openFolder, folder] {
        if (openFolder)
            openFolder(folder);
        else
            QDesktopServices::openUrl(folder);
    };
    if (!bus.isConnected()) {
        open();
        // On this path `finished` runs before show() returns.
        if (finished)
            finished(Outcome::openedFolder);
        return Outcome::openedFolder;
    }
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kService), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id.
    call << QStringList { url.toString(QUrl::FullyEncoded) } << QString();
    // The bus starts an activatable file manager; an error reply means there is none.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [open, finished = std::move(finished)](QDBusPendingCallWatcher* done) {
            // The watcher has no parent, so it must free itself, and deleteLater() waits until its
            // own signal has been delivered.
            done->deleteLater();
            Outcome outcome = Outcome::shownInFileManager;
            if (done->isError()) {
                const auto type = done->error().type();
                if (type == QDBusError::NoReply || type == QDBusError::Timeout) {
                    outcome = Outcome::noAnswer;
                } else {
                    open();
                    outcome = Outcome::openedFolder;
                }
            }
            if (finished)
                finished(outcome);
        });
    return Outcome::asked;
}

} // namespace tallyvane::FileManagerReveal
