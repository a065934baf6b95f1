// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/DownloadPage.h"

#include "updater/Log.h"
#include "updater/UpdateChecker.h"

#include <QDesktopServices>

namespace DownloadPage {

namespace {

std::function<void(const QUrl &)> &opener()
{
    static std::function<void(const QUrl &)> instance;
    return instance;
}

} // namespace

void open(const UpdateChecker &checker)
{
    const auto page = checker.downloadPageURL();
    if (!page)
        return;
    if (opener()) {
        opener()(*page);
        return;
    }
    // The user clicked and nothing will appear: leave a trace at least.
    if (!QDesktopServices::openUrl(*page))
        qCWarning(lcUpdater) << "no browser took the download page" << page->toString();
}

void setURLOpener(std::function<void(const QUrl &)> opener)
{
    DownloadPage::opener() = std::move(opener);
}

} // namespace DownloadPage
