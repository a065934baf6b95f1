// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/SystemErrorText.h"
#include "lang/Translate.h"
#include "platform/Trash.h"

#include <QFile>
#include <QScopedValueRollback>

#include <utility>

namespace {

QString fileName(const QByteArray &path)
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

// What went wrong with a move, and where every file is now.
QString moveFailureText(const NoteFiles::MoveFailure &failed)
{
    QString message =
        L(QStringLiteral("Không chuyển được “%@”: %@"), fileName(failed.source), failed.error);
    for (const auto &[oldPath, newPath] : failed.renamedBack)
        message += u'\n' + L(QStringLiteral("“%@” đã về thư mục cũ với tên “%@”."),
                             fileName(oldPath), fileName(newPath));
    for (const QByteArray &path : failed.leftBehind)
        message += u'\n' + L(QStringLiteral("“%@” không về được thư mục cũ, vẫn ở: %@"),
                             fileName(path), QFile::decodeName(path));
    return message;
}

} // namespace

void NoteStore::deleteNote(const QString &path)
{
    // A change still waiting for its timer is dropped once the file is in the trash (forget
    // below, before the timer can fire). When the trash refuses, the change is still saved.
    m_saver.settle(path); // a save under way would bring the file back after it went
    if (keeper() && note(path))
        keeper()->beforeTrash(path, note(path)->text);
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

    m_saver.forget(path);
    QList<Note> remaining = notes();
    remaining.removeIf([&](const Note &note) { return note.path == path; });
    replaceNotes(std::move(remaining));
    assignSelection(m_notes.isEmpty() ? std::nullopt
                                      : std::optional<QString>(m_notes.first().path));
}

bool NoteStore::moveAll(const QString &to, QString *error)
{
    const QScopedValueRollback moving(m_movingAll, true);
    finishReading(); // every note goes with its whole text
    flush();
    QString why;
    const bool moved = moveAllTo(to, &why);
    if (!moved && error)
        *error = why;
    return moved;
}

bool NoteStore::moveAllTo(const QString &to, QString *error)
{
    const QString unchanged = L(QStringLiteral("Chưa đổi thư mục. Ghi chú vẫn ở thư mục cũ."));
    switch (m_folder.destinationOf(to)) {
    case NoteFolder::Destination::Same:
        return true;
    case NoteFolder::Destination::Unsafe:
        *error = L(QStringLiteral("Chưa đổi thư mục. Hãy chọn một thư mục trong thư mục cá nhân "
                                  "(kể cả thư mục đồng bộ đám mây) hoặc trên ổ ngoài."));
        return false;
    case NoteFolder::Destination::Elsewhere:
        break;
    }
    // Moving would reload, and a reload would lose text whose save just failed again.
    if (const std::optional<QString> failure = m_saver.saveFailure()) {
        *error = unchanged + u'\n' + L(QStringLiteral("Không lưu được ghi chú: %@"), *failure);
        return false;
    }
    QStringList paths;
    paths.reserve(m_notes.size());
    for (const Note &note : std::as_const(m_notes))
        paths.append(note.path);
    NoteFiles::MoveFailure failed;
    const QString from = m_folder.path();
    const bool moved = m_folder.move(paths, to, &failed);
    if (!moved)
        *error = unchanged + u'\n' + moveFailureText(failed);
    else if (keeper())
        keeper()->folderMoved(from, m_folder.path());
    reload();
    return moved;
}
