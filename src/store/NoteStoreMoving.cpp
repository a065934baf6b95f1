// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/SystemErrorText.h"
#include "lang/Translate.h"
#include "platform/Trash.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <utility>

namespace {

QString fileName(const QByteArray &path)
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

} // namespace

void NoteStore::deleteNote(const QString &path)
{
    takeTyped();
    // A change still waiting for its timer is dropped once the file is in the trash (forgetFile
    // below, before the timer can fire). When the trash refuses, the change is still saved.
    settleSave(path); // a save under way would bring the file back after it went
    if (m_keeper && note(path))
        m_keeper->beforeTrash(path, note(path)->text);
    int error = 0;
    const Trash::Outcome outcome =
        NoteFiles::exists(path) ? Trash::moveToTrash(path, &error) : Trash::Outcome::Moved;
    switch (outcome) {
    case Trash::Outcome::Moved:
        break;
    case Trash::Outcome::Failed:
        report(L(QStringLiteral("Không chuyển được vào Thùng rác: %@"), systemErrorText(error)));
        return;
    case Trash::Outcome::NoTrash:
        report(L(QStringLiteral("Không chuyển được vào Thùng rác: %@"),
                 L(QStringLiteral("không tìm thấy thư mục Thùng rác"))));
        return;
    }

    forgetFile(path);
    QList<Note> remaining = m_notes;
    remaining.removeIf([&](const Note &note) { return note.path == path; });
    replaceNotes(std::move(remaining));
    assignSelection(m_notes.isEmpty() ? std::nullopt
                                      : std::optional<QString>(m_notes.first().path));
}

std::optional<QString> NoteStore::moveAll(const QString &to)
{
    const QScopedValueRollback moving(m_movingAll, true);
    flush();
    const QString target = standardFolder(to);
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (target == m_folder ||
        (!canonicalTarget.isEmpty() && canonicalTarget == QFileInfo(m_folder).canonicalFilePath()))
        return std::nullopt; // also the same folder reached through a symbolic link
    if (!isSafeFolder(to)) {
        return L(QStringLiteral("Chưa đổi thư mục. Hãy chọn một thư mục trong thư mục cá nhân "
                                "(kể cả thư mục đồng bộ đám mây) hoặc trên ổ ngoài."));
    }
    const QString unchanged = L(QStringLiteral("Chưa đổi thư mục. Ghi chú vẫn ở thư mục cũ."));

    // Moving would reload, and a reload would lose text whose save just failed again.
    if (!m_unsaved.isEmpty())
        return unchanged + u'\n' +
               L(QStringLiteral("Không lưu được ghi chú: %@"), *m_unsaved.cbegin());

    // By their bytes: unreadable notes include names that are not valid UTF-8.
    QList<QByteArray> sources;
    QSet<QString> seen;
    for (const Note &note : std::as_const(m_notes)) {
        if (!seen.contains(note.path)) {
            seen.insert(note.path);
            sources.append(QFile::encodeName(note.path));
        }
    }
    for (const QString &path : std::as_const(m_unreadable))
        sources.append(QFile::encodeName(path));
    sources += m_undecodable;

    if (const std::optional<NoteFiles::MoveFailure> failed =
            NoteFiles::moveAllInto(sources, target)) {
        QString message = unchanged + u'\n' +
                          L(QStringLiteral("Không chuyển được “%@”: %@"), fileName(failed->source),
                            failed->error);
        for (const auto &[oldPath, newPath] : std::as_const(failed->renamedBack))
            message += u'\n' + L(QStringLiteral("“%@” đã về thư mục cũ với tên “%@”."),
                                 fileName(oldPath), fileName(newPath));
        for (const QByteArray &path : std::as_const(failed->leftBehind))
            message += u'\n' + L(QStringLiteral("“%@” không về được thư mục cũ, vẫn ở: %@"),
                                 fileName(path), QFile::decodeName(path));
        reload();
        return message;
    }

    if (m_keeper)
        m_keeper->folderMoved(m_folder, target);
    m_folder = target;
    reload();
    return std::nullopt;
}
