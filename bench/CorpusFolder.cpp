// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorpusFolder.h"

#include "NoteCorpus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CorpusFolder {
namespace {

using NoteCorpus::Random;

// 2019-01-01 00:00:00 UTC and six years after it: the time the notes were written in.
constexpr qint64 firstSecond = 1546300800;
// 189,216,000 seconds, which must stay within 32 bits because make() casts it for random.below().
constexpr qint64 span = 6 * 365 * 86400;

// Log-uniform in [low, high): many small values, few large ones.
qint64 logUniform(Random &random, double low, double high)
{
    // Uniform in the logarithm, so each doubling of the value is equally likely: between 200 and
    // 8000, a unit() of 0.5 gives their geometric mean, 1264 after truncation. low must be above
    // zero.
    return qint64(std::exp(std::log(low) + random.unit() * (std::log(high) - std::log(low))));
}

// One draw picks the class and a second the size within it: 8% tiny, 90% ordinary and 2% large
// notes.
qint64 noteSize(Random &random)
{
    const double pick = random.unit();
    if (pick < 0.08)
        return logUniform(random, 3, 80); // a word or a line
    if (pick < 0.98)
        return logUniform(random, 200, 8000);
    return logUniform(random, 8000, 300000); // pasted logs, long drafts
}

// Out of 20 values, 8 give Vietnamese (40%), 5 English (25%) and 7 mixed (35%).
NoteCorpus::Mix mixOf(Random &random)
{
    const std::uint32_t pick = random.below(20);
    return pick < 8    ? NoteCorpus::Mix::Vietnamese
           : pick < 13 ? NoteCorpus::Mix::English
                       : NoteCorpus::Mix::Mixed;
}

// Cuts at most to size bytes without splitting a UTF-8 sequence.
void cutTo(QByteArray &text, qint64 size)
{
    // Besides saving work, this keeps end a valid index for the at() below.
    if (text.size() <= size)
        return;
    qsizetype end = qsizetype(size);
    // Steps back over continuation bytes to a lead byte: "ế" is E1 BA BF, so a cut at offset 2
    // moves to 0 and drops the whole character.
    while (end > 0 && (uchar(text.at(end)) & 0xC0) == 0x80)
        --end;
    text.truncate(end);
}

// The language mix is drawn once and holds for the whole note. Paragraphs and lists are added
// until the text reaches size, then the excess is cut, so the last one may end in mid-sentence.
QByteArray noteText(Random &random, qint64 size)
{
    const NoteCorpus::Mix mix = mixOf(random);
    QByteArray text = random.below(2) == 0 ? "# " : "";
    NoteCorpus::appendSentence(text, random, mix);
    text += "\n";
    while (text.size() < size) {
        // The text ends in a newline here, so this one makes the blank line that separates
        // Markdown blocks.
        text += '\n';
        if (random.below(4) == 0) {
            // The number of items, 2 to 5, is drawn once in the initializer; in the condition it
            // would be drawn again on each pass.
            for (int item = 0, items = 2 + int(random.below(4)); item < items; ++item) {
                text += "- ";
                NoteCorpus::appendSentence(text, random, mix);
                text += '\n';
            }
        } else {
            for (int n = 0, sentences = 2 + int(random.below(5)); n < sentences; ++n) {
                NoteCorpus::appendSentence(text, random, mix);
                text += ' ';
            }
            text += '\n';
        }
    }
    // Cut before the accents are decomposed, so size bounds the composed text. A decomposed note
    // comes out longer: "é" grows from two bytes to three.
    cutTo(text, size);
    if (random.below(20) == 0) // typed on a system that stores decomposed accents
        text = QString::fromUtf8(text).normalized(QString::NormalizationForm_D).toUtf8();
    return text;
}

// Finds a free name by counting up from 2: "2019-01-01 00.00.00.md" is followed by "2019-01-01
// 00.00.00 2.md". The name is added to taken, so calls that share the set never return the same
// one twice.
QString nameFor(qint64 second, QSet<QString> &taken)
{
    // UTC keeps the names the same whatever the time zone of the machine.
    const QString stem = QDateTime::fromSecsSinceEpoch(second, Qt::UTC)
                             .toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString name = stem + QStringLiteral(".md");
    for (int n = 2; taken.contains(name); ++n)
        name = stem + u' ' + QString::number(n) + QStringLiteral(".md");
    taken.insert(name);
    return name;
}

bool writeFile(const QByteArray &path, const QByteArray &bytes, qint64 modified, long nanos)
{
    // O_EXCL makes an existing file an error instead of overwriting it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    const timespec times[2] = {{time_t(modified), nanos}, {time_t(modified), nanos}};
    // Set after the write, which would otherwise move the modification time to now.
    const bool timed = ::futimens(fd, times) == 0;
    // close() comes first in the chain so that the descriptor is released even when the write or
    // the time stamp failed.
    return ::close(fd) == 0 && written && timed;
}

} // namespace

// All notes draw from one random sequence, so adding, removing or reordering a draw changes every
// note after it. count only ends the loop: 100 notes are the first 100 of 1000 with the same seed.
// On failure, the files already written stay.
bool make(int count, const QString &dir, quint64 seed, QString *error)
{
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("cannot make %1").arg(dir);
        return false;
    }
    Random random(seed);
    QSet<QString> taken;
    qint64 second = firstSecond;
    for (int i = 0; i < count; ++i) {
        // Now and then two notes in one second (a quick double creation): the second one gets
        // the " 2" suffix the app gives it.
        if (i == 0 || random.below(60) != 0)
            second = firstSecond + random.below(std::uint32_t(span));
        const QString name = nameFor(second, taken);
        // Most notes are edited soon after they are made, some months or years later.
        const qint64 later = random.below(2) == 0 ? logUniform(random, 1, 600)
                                                  : logUniform(random, 60, 2.0 * 365 * 86400);
        // Capped at the end of the period, so a late note with a long delay does not get a time
        // beyond it.
        const qint64 modified = std::min(second + later, firstSecond + span);
        const QByteArray bytes = noteText(random, noteSize(random));
        const QByteArray path = QFile::encodeName(dir + u'/' + name);
        if (!writeFile(path, bytes, modified, long(random.below(1000000000)))) {
            *error = QStringLiteral("cannot write %1").arg(QFile::decodeName(path));
            return false;
        }
    }
    return true;
}

QString cacheRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("QUILLON_BENCH_CACHE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Needs the application object to exist, as the path is taken from the running program.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../bench-corpus"));
}

QString cached(int count)
{
    // The name holds only the count and the seed, so a folder marked complete is reused even after
    // the generator changes; remove it to get new text.
    const QString dir = cacheRoot() + QStringLiteral("/notes-%1-%2").arg(count).arg(defaultSeed);
    const QString done = dir + QStringLiteral("/.complete");
    if (QFile::exists(done))
        return dir;
    std::fprintf(stderr, "generating %d notes in %s ...\n", count, qPrintable(dir));
    QString error;
    // Leftover files would make writeFile fail, since it refuses names that exist.
    QDir(dir).removeRecursively(); // a generation that was cut short
    // The marker is created only after make() succeeds, so an interrupted run is started afresh
    // next time. Its leading dot keeps it out of bytesOnDisk and the floors' listings.
    if (!make(count, dir, defaultSeed, &error) || !QFile(done).open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot make the corpus: %s\n", qPrintable(error));
        std::exit(1);
    }
    return dir;
}

// Adds up sizes from stat without opening the files; a folder that cannot be opened counts as 0.
qint64 bytesOnDisk(const QString &dir)
{
    qint64 bytes = 0;
    DIR *listing = ::opendir(QFile::encodeName(dir).constData());
    if (!listing)
        return 0;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat info {};
        if (entry->d_name[0] != '.' && ::fstatat(::dirfd(listing), entry->d_name, &info, 0) == 0 &&
            S_ISREG(info.st_mode))
            bytes += info.st_size;
    }
    ::closedir(listing);
    return bytes;
}

} // namespace CorpusFolder
