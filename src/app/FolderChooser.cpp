// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FolderChooser.h"

#include "lang/Translate.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace FolderChooser {

QString startingPlace(const QString &notesFolder)
{
    // An absolute path without ".." lets each step below climb exactly one real folder.
    QString place = QDir::cleanPath(QDir(notesFolder).absolutePath());
    // A plain file at the path is passed over too. With only /media present, /media/usb/notes goes
    // to /media/usb and then to /media.
    while (!QFileInfo(place).isDir()) {
        const QString above = QFileInfo(place).path();
        // The root is its own parent, so without this test the loop would not end there.
        if (above == place)
            return QDir::homePath();
        place = above;
    }
    return place;
}

std::optional<QString> run(QWidget *parent, const QString &startFolder)
{
    QFileDialog dialog(parent);
    // Qt's own dialog: it follows the app's language and can carry the explanation below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(startingPlace(startFolder));
    dialog.setWindowTitle(L(QStringLiteral("Đổi thư mục lưu ghi chú…")));
    dialog.setLabelText(QFileDialog::Accept, L(QStringLiteral("Lưu ghi chú ở đây")));
    // The layout belongs to Qt's own dialog, so its type is checked: with any other layout the
    // chooser still works, only without the explanation.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *message = new QLabel(
            L(QStringLiteral(
                "Ghi chú hiện có sẽ được chuyển sang thư mục mới. Chọn một thư mục "
                "được đồng bộ (Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy.")),
            &dialog);
        message->setWordWrap(true);
        // Rows count from 0, so rowCount() is the first free row, below everything Qt placed; the
        // label spans the full width.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Directory mode selects a single folder, so the first entry is the whole answer.
    const QString folder = dialog.selectedFiles().constFirst();
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace FolderChooser
