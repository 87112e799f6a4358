/*
 * Finds the browser-engine module beside the running program and resolves its window factory.
 */
#include "Tallyvane/GeminiSignIn/GeminiWebLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace tallyvane::GeminiWebLoader {

QString modulePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TALLYVANE_GEMINI_WEB_MODULE));
}

GeminiWebFactory factory(const QString& path, QString& error)
{
    // Destroying a QLibrary does not unload the module, so the returned pointer outlives this
    // object.
    QLibrary library(path);
    auto* found = reinterpret_cast<GeminiWebFactory>(library.resolve(kGeminiWebFactory));
    if (!found)
        error = library.errorString();
    return found;
}

} // namespace tallyvane::GeminiWebLoader
