#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/NoteNames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Left in a recovery folder when text was kept there; the next start tells the user and removes it.
const QString unannouncedMarker = QStringLiteral(".unannounced");

// Where text that could not be saved at quit is kept: the XDG state folder, and the data folder
// when that cannot be used.
QStringList recoveryFolders() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return {QDir::cleanPath(state + QStringLiteral("/quillon/recovered")),
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Quillon/recovered"))};
}

// A new file in folder named after the note (" 2", " 3" … when taken), never replacing one.
bool writeRecoveryFile(const QString &folder, const QString &notePath, const QString &text) {
    if (!QDir().mkpath(folder))
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QFile::decodeName(
            NoteNames::movedPath(QFile::encodeName(folder), QFile::encodeName(notePath)));
        const NoteFiles::WriteResult result = NoteFiles::createExclusively(path, text);
        if (result.outcome != NoteFiles::WriteOutcome::Taken)
            return result.outcome == NoteFiles::WriteOutcome::Written;
    }
    return false;
}

} // namespace

QString NoteStore::recoveryFolder() {
    return recoveryFolders().constFirst();
}

bool NoteStore::keepUnsavedText() {
    flush();
    bool allKept = true;
    const QStringList paths = m_unsaved.keys();
    for (const QString &path : paths) {
        const Note *unsaved = note(path);
        if (!unsaved || m_recovered.value(path) == unsaved->text)
            continue; // gone, or already kept by an earlier call
        bool kept = false;
        for (const QString &folder : recoveryFolders()) {
            if (writeRecoveryFile(folder, path, unsaved->text)) {
                NoteFiles::createExclusively(folder + u'/' + unannouncedMarker, {});
                m_recovered.insert(path, unsaved->text);
                kept = true;
                break;
            }
        }
        allKept = allKept && kept;
    }
    if (!allKept)
        report(L(QStringLiteral("Không lưu được ghi chú: %@"), m_unsaved.cbegin().value()));
    return allKept;
}

void NoteStore::announceRecovered() {
    for (const QString &folder : recoveryFolders()) {
        const QString marker = folder + u'/' + unannouncedMarker;
        if (!NoteFiles::exists(marker))
            continue;
        report(L(QStringLiteral("Không lưu được một số ghi chú khi thoát. Nội dung đã được giữ "
                                "trong: %@"),
                 folder));
        QFile::remove(marker);
    }
}
