// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FolderChooser.h"

#include "lang/Translate.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

namespace FolderChooser {

// Climbs one parent at a time until a directory exists. With /media/disk/notes and nothing mounted
// at /media/disk, it tries that path, then /media/disk, and settles on /media.
QString startingPlace(const QString &notesFolder)
{
    // The climb works on the text of the path, so it needs an absolute path without ".." or a
    // trailing slash. QDir takes an empty path as the current directory.
    QString place = QDir::cleanPath(QDir(notesFolder).absolutePath());
    while (!QFileInfo(place).isDir()) {
        const QString above = QFileInfo(place).path();
        // The root is its own parent, so an unchanged path means there is nowhere left to climb;
        // without this test the loop would not end.
        if (above == place)
            return QDir::homePath();
        place = above;
    }
    return place;
}

void prepare(QFileDialog &dialog, const QString &startFolder)
{
    // Qt's own dialog: it follows the app's language and can carry the explanation below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(startingPlace(startFolder));
    dialog.setWindowTitle(L(QStringLiteral("Đổi thư mục lưu ghi chú…")));
    dialog.setLabelText(QFileDialog::Accept, L(QStringLiteral("Lưu ghi chú ở đây")));
    // Qt's translations may not cover the interface language.
    dialog.setLabelText(QFileDialog::Reject, L(QStringLiteral("Huỷ")));
    dialog.setViewMode(QFileDialog::Detail);
    // Room for the name and the size, type and date columns at their full width.
    dialog.resize(760, 480);
    // The view is found by the object name Qt gives it inside its own dialog, which is why the
    // native one must be off first. If the name is not found, the columns simply keep their
    // default widths.
    if (auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = tree->header();
        // Otherwise the last column would also take spare width, which is meant to go to the name
        // in column 0.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Qt's dialog lays itself out in a grid; the explanation goes into a new row below the
    // existing ones, across all columns. Another kind of layout leaves the dialog without it.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *message = new QLabel(
            L(QStringLiteral(
                "Ghi chú hiện có sẽ được chuyển sang thư mục mới. Chọn một thư mục "
                "được đồng bộ (Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy.")),
            &dialog);
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

std::optional<QString> run(QWidget *parent, const QString &startFolder)
{
    QFileDialog dialog(parent);
    prepare(dialog, startFolder);
    dialog.activateWindow();
    // exec() blocks in its own event loop until the dialog closes. Cancelling and accepting
    // without a selection give the caller the same empty result.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString folder = dialog.selectedFiles().constFirst();
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace FolderChooser
