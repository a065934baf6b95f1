// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Notes the benchmark programs add to a corpus folder, and the folded corpus the search floors
// scan.

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace BenchNotes {

// About bytes of mixed Vietnamese and English text in lines, cut on a character boundary. The
// same size always gives the same text.
QByteArray textOfSize(qint64 bytes);

// A note file put into a folder for one benchmark, newer than every generated note, and removed
// again when this goes out of scope.
class ExtraNote {
public:
    ExtraNote(const QString &folder, const QString &name, const QByteArray &bytes);
    ~ExtraNote();
    ExtraNote(const ExtraNote &) = delete;
    ExtraNote &operator=(const ExtraNote &) = delete;

    const QString &path() const { return m_path; }
    bool written() const { return m_written; }

private:
    QString m_path;
    bool m_written = false;
};

// Every note of the folder folded with the app's own search folding, as UTF-8, made once
// outside the timed parts so that the floor does the matching work alone.
std::vector<std::string> foldedNotes(const QString &folder);
// A query folded the same way (trimmed first, as the search field's text is).
std::string foldedQuery(const QString &query);

} // namespace BenchNotes
