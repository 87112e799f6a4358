#pragma once

#include <QDBusConnection>
#include <QUrl>

#include <functional>
#include <string>

// "Show in File Manager": the desktop's file manager shows a file with it selected.
namespace tallyvane::FileManagerReveal {

inline constexpr const char* kService = "org.freedesktop.FileManager1";
inline constexpr const char* kPath = "/org/freedesktop/FileManager1";

enum class Outcome { refused, shownInFileManager, openedFolder };

// Only an absolute path to an existing file is offered, as a file: URL, and never run. The file
// manager's ShowItems on `bus`; when nothing answers it, the parent folder goes to `openFolder`.
Outcome show(const std::string& path, const QDBusConnection& bus = QDBusConnection::sessionBus(),
    const std::function<void(const QUrl&)>& openFolder = {});

} // namespace tallyvane::FileManagerReveal
