// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/UpdateMenu.h"

#include "lang/Translate.h"
#include "updater/DownloadIcon.h"
#include "updater/DownloadPage.h"
#include "updater/UpdateChecker.h"
#include "widgets/AlertLabels.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace UpdateMenu {

namespace {

// The context of every menu action: lives from first use to the end of the process, so an
// action still runs when the menu that held it is gone.
QObject &target()
{
    // Allocated once and not deleted, so no destructor runs for it during static teardown at exit.
    static QObject *instance = new QObject;
    return *instance;
}

void bringToFront(QMessageBox &box)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The box is not shown until exec(), so raising it now would have no effect. The zero timer
    // fires in the first turn of the loop that exec() runs, and having the box as its context
    // drops the call if the box is gone.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
}

void showResult(UpdateChecker &checker)
{
    QMessageBox box;
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(L(QStringLiteral("Cập nhật")));
    box.setText(L(QStringLiteral("Cập nhật")));

    if (const auto &available = checker.available()) {
        box.setInformativeText(
            L(QStringLiteral("Đã có %@ %@"), checker.appName(), available->version) + u'\n' +
            L(QStringLiteral("Bạn đang dùng bản %@."), checker.currentVersion()));
        QPushButton *download =
            box.addButton(L(QStringLiteral("Tải bản mới")), QMessageBox::AcceptRole);
        QPushButton *later = box.addButton(L(QStringLiteral("Để sau")), QMessageBox::RejectRole);
        box.setDefaultButton(download);
        box.setEscapeButton(later);
        fitAlertLabels(box);
        bringToFront(box);
        box.exec();
        if (box.clickedButton() == download)
            DownloadPage::open(checker);
    } else if (const auto &message = checker.message()) {
        box.setInformativeText(*message);
        box.setStandardButtons(QMessageBox::Ok);
        fitAlertLabels(box);
        bringToFront(box);
        box.exec();
    }
    checker.clearMessage();
}

} // namespace

void addItems(QMenu *menu, UpdateChecker &checker)
{
    QPointer<UpdateChecker> weak(&checker);
    if (const auto &available = checker.available()) {
        QAction *download = menu->addAction(L(QStringLiteral("Đã có %@ %@. Bấm để tải về."),
                                              checker.appName(), available->version));
        download->setIcon(DownloadIcon::icon());
        QObject::connect(download, &QAction::triggered, &target(), [weak] {
            if (weak)
                DownloadPage::open(*weak);
        });
    }
    // A build without a feed gets its updates from the package manager: nothing to check.
    if (!checker.feedURL())
        return;
    QAction *check = menu->addAction(L(QStringLiteral("Kiểm tra cập nhật…")));
    QObject::connect(check, &QAction::triggered, &target(), [weak] {
        if (weak)
            checkNow(*weak);
    });
}

void checkNow(UpdateChecker &checker)
{
    QPointer<UpdateChecker> weak(&checker);
    checker.checkAndShow([weak] {
        // Leave the network callback before running a modal loop.
        QTimer::singleShot(0, &target(), [weak] {
            if (weak)
                showResult(*weak);
        });
    });
}

} // namespace UpdateMenu
