// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchNotes.h"

#include "Floors.h"
#include "NoteCorpus.h"
#include "store/AccentFolding.h"

#include <QFile>

namespace BenchNotes {

// Seeds the generator from the size, appends whole sentences until the size is reached, then cuts
// back to it.
QByteArray textOfSize(qint64 bytes)
{
    NoteCorpus::Random random(quint64(bytes) * 7919 + 1);
    QByteArray text = "# Ghi chú dài\n";
    while (text.size() < bytes) {
        NoteCorpus::appendSentence(text, random, NoteCorpus::Mix::Mixed);
        text += random.below(3) == 0 ? "\n" : " ";
    }
    // If the cut falls on a continuation byte (10xxxxxx), it moves back to the lead byte, so the
    // whole character goes: with "é" (C3 A9) cut before A9, C3 is dropped too.
    qsizetype end = qsizetype(bytes);
    while (end > 0 && (uchar(text.at(end)) & 0xC0) == 0x80)
        --end;
    text.truncate(end);
    return text;
}

ExtraNote::ExtraNote(const QString &folder, const QString &name, const QByteArray &bytes)
    : m_path(folder + u'/' + name)
{
    QFile file(m_path);
    // QFile buffers writes, so only the flush shows that the bytes reached the file.
    m_written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(bytes) == bytes.size() && file.flush();
}

ExtraNote::~ExtraNote()
{
    QFile::remove(m_path);
}

std::vector<std::string> foldedNotes(const QString &folder)
{
    std::vector<std::string> folded;
    // Follows listAndRead: directory order, without hidden or non-UTF-8 files.
    for (const Floors::File &file : Floors::listAndRead(QFile::encodeName(folder).toStdString())) {
        const QString text = QString::fromUtf8(file.bytes.data(), qsizetype(file.bytes.size()));
        folded.push_back(AccentFolding::searchKey(text).toUtf8().toStdString());
    }
    return folded;
}

std::string foldedQuery(const QString &query)
{
    return AccentFolding::searchKey(query.trimmed()).toUtf8().toStdString();
}

} // namespace BenchNotes
