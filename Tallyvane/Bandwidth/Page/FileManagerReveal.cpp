#include "Tallyvane/Bandwidth/Page/FileManagerReveal.h"

#include <QDBusMessage>
#include <QDesktopServices>

#include <filesystem>

namespace tallyvane::FileManagerReveal {

Outcome show(const std::string& path, const QDBusConnection& bus, const std::function<void(const QUrl&)>& openFolder)
{
    const std::filesystem::path file(path);
    std::error_code error;
    if (path.empty() || !file.is_absolute() || !std::filesystem::exists(file, error))
        return Outcome::refused;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.lexically_normal().string()));
    if (bus.isConnected()) {
        auto call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kService), QStringLiteral("ShowItems"));
        call << QStringList { url.toString(QUrl::FullyEncoded) } << QString();
        // The bus starts an activatable file manager; an error reply means there is none.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3'000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return Outcome::shownInFileManager;
    }
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(file.lexically_normal().parent_path().string()));
    if (openFolder)
        openFolder(folder);
    else
        QDesktopServices::openUrl(folder);
    return Outcome::openedFolder;
}

} // namespace tallyvane::FileManagerReveal
