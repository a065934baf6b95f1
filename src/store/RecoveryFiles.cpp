// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecoveryFiles.h"

#include "store/Log.h"
#include "store/NoteFiles.h"
#include "store/NoteNames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Left in a recovery folder when text was kept there; the next start tells the user and removes it.
const QString unannouncedMarker = QStringLiteral(".unannounced");

// A new file in folder named after the note (" 2", " 3" … when taken), never replacing one.
bool writeRecoveryFile(const QString &folder, const QString &notePath, const QString &text)
{
    if (!QDir().mkpath(folder)) {
        qCWarning(lcStore) << "cannot make the recovery folder" << folder;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QFile::decodeName(
            NoteNames::movedPath(QFile::encodeName(folder), QFile::encodeName(notePath)));
        const NoteFiles::WriteResult result = NoteFiles::createExclusively(path, text);
        if (result.outcome == NoteFiles::WriteOutcome::Written)
            return true;
        if (result.outcome != NoteFiles::WriteOutcome::Taken) {
            qCWarning(lcStore) << "cannot write the recovery file" << path << ":" << result.error;
            return false;
        }
    }
    qCWarning(lcStore) << "no free recovery file name in" << folder;
    return false;
}

} // namespace

namespace RecoveryFiles {

QStringList folders()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return {QDir::cleanPath(state + QStringLiteral("/quillon/recovered")),
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Quillon/recovered"))};
}

std::optional<QString> keep(const QString &notePath, const QString &text)
{
    for (const QString &folder : folders()) {
        if (!writeRecoveryFile(folder, notePath, text))
            continue;
        // Without the mark the next start does not say where the text went; the text itself is
        // kept all the same. A mark already there is as good.
        const NoteFiles::WriteResult marked =
            NoteFiles::createExclusively(folder + u'/' + unannouncedMarker, {});
        if (marked.outcome == NoteFiles::WriteOutcome::Failed)
            qCWarning(lcStore) << "cannot mark" << folder << "as unannounced:" << marked.error;
        return folder;
    }
    return std::nullopt;
}

QStringList takeUnannounced()
{
    QStringList found;
    for (const QString &folder : folders()) {
        const QString marker = folder + u'/' + unannouncedMarker;
        if (!NoteFiles::exists(marker))
            continue;
        found.append(folder);
        if (!QFile::remove(marker))
            qCWarning(lcStore) << "cannot remove" << marker << "(it will be announced again)";
    }
    return found;
}

} // namespace RecoveryFiles
