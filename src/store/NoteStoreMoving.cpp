#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "platform/Trash.h"
#include "store/NoteNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <utility>

void NoteStore::deleteNote(const QString &path) {
    // A change still waiting for its timer is dropped once the file is in the trash (forgetFile
    // below, before the timer can fire). When the trash refuses, the change is still saved.
    QString error;
    const Trash::Outcome outcome =
        NoteFiles::exists(path) ? Trash::moveToTrash(path, &error) : Trash::Outcome::Moved;
    switch (outcome) {
    case Trash::Outcome::Moved:
        break;
    case Trash::Outcome::Failed:
        report(L(QStringLiteral("Không chuyển được vào Thùng rác: %@"), error));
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
    assignSelection(m_notes.isEmpty() ? std::nullopt : std::optional<QString>(m_notes.first().path));
}

std::optional<QString> NoteStore::moveAll(const QString &to) {
    flush();
    const QString canonicalTarget = QFileInfo(to).canonicalFilePath();
    if (QDir::cleanPath(to) == QDir::cleanPath(m_folder) ||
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

    const QString target = QDir::cleanPath(to);
    QDir().mkpath(target);
    QList<std::pair<QByteArray, QByteArray>> done;
    for (const QByteArray &source : std::as_const(sources)) {
        const QByteArray destination = NoteNames::movedPath(QFile::encodeName(target), source);
        QString error;
        if (!NoteFiles::move(source, destination, &error)) {
            const QString failure =
                L(QStringLiteral("Không chuyển được “%@”: %@"),
                  QFile::decodeName(source.mid(source.lastIndexOf('/') + 1)), error);
            for (auto it = done.crbegin(); it != done.crend(); ++it)
                NoteFiles::move(it->second, it->first, nullptr);
            reload();
            return unchanged + u'\n' + failure;
        }
        done.append({source, destination});
    }

    m_folder = to;
    QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).setValue(folderKey, to);
    reload();
    return std::nullopt;
}

void NoteStore::seedWelcome() {
    create(L(QStringLiteral(
        "# Chào mừng đến Quillon\n\nBấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.\n\n- Ghi chú tự "
        "lưu khi bạn gõ.\n- Mỗi ghi chú là một file Markdown, mở được bằng mọi trình soạn thảo.\n- "
        "Bấm chuột phải vào biểu tượng trên khay hệ thống để mở thư mục ghi chú, hoặc chuyển sang "
        "một thư mục được đồng bộ (Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy.")));
}

void NoteStore::welcomeOnFirstStart() {
    QSettings settings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
    // Asked again at a later start when the folder is away now, so its notes can be looked at.
    if (settings.value(welcomeShownKey).toBool() || m_folderMissing)
        return;
    // A chosen folder is set only by an earlier run that moved the notes: not a new user, even
    // when that folder is empty now.
    if (m_notes.isEmpty() && !settings.contains(folderKey))
        seedWelcome();
    settings.setValue(welcomeShownKey, true);
}
