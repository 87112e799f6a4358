/*
 * Opens a URL after strict parsing; malformed or empty text is dropped without any report.
 */
#include "Tallyvane/App/SignInBrowser.h"

#include <QDesktopServices>
#include <QUrl>

namespace tallyvane::SignInBrowser {

void open(const std::string& url)
{
    const QUrl page(QString::fromStdString(url), QUrl::StrictMode);
    if (page.isValid())
        QDesktopServices::openUrl(page);
}

} // namespace tallyvane::SignInBrowser
