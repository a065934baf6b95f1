// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <functional>

class UpdateChecker;

// Opening the checker's download page in the desktop's browser, for the banner, the menu and
// the alerts.
namespace DownloadPage {

// Hands the page to the browser; nothing without an address.
void open(const UpdateChecker &checker);

// Seam for tests: how URLs are opened; an empty function restores the desktop's browser.
void setURLOpener(std::function<void(const QUrl &)> opener);

} // namespace DownloadPage
