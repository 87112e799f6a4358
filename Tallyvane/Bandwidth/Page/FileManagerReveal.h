#pragma once

#include <QDBusConnection>
#include <QUrl>

#include <functional>
#include <string>

// "Show in File Manager": the desktop's file manager shows a file with it selected.
namespace tallyvane::FileManagerReveal {

inline constexpr const char* kService = "org.freedesktop.FileManager1";
inline constexpr const char* kPath = "/org/freedesktop/FileManager1";
// Long enough for the bus to start an activatable file manager.
inline constexpr int kAnswerMilliseconds = 25'000;

enum class Outcome { refused, asked, shownInFileManager, openedFolder, noAnswer };

// Only an absolute path to an existing file is offered, as a file: URL, and never run: `refused`
// at once otherwise. The file manager's ShowItems is asked on `bus` without waiting (`asked`);
// `finished` hears the outcome on this thread. When the bus says there is no file manager, the
// parent folder goes to `openFolder`; a file manager that does not answer in time is left alone
// (it may still show the file, and a folder opened too would make two windows). Without a bus
// the folder is opened at once (`openedFolder`).
Outcome show(const std::string& path, const QDBusConnection& bus = QDBusConnection::sessionBus(),
    const std::function<void(const QUrl&)>& openFolder = {}, std::function<void(Outcome)> finished = {},
    int answerMilliseconds = kAnswerMilliseconds);

} // namespace tallyvane::FileManagerReveal
