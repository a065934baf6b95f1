// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The update feed document: {"apps": [{"id", "versions": [{"version", "build", "notes",
// "notes_en"}]}]}. Keys not listed are ignored.
struct FeedVersion {
    QString version;
    qint64 build = 0;
    std::optional<QStringList> notes;   // absent and null alike
    std::optional<QStringList> notesEn; // "notes_en"
};

struct FeedApp {
    QString id;
    QList<FeedVersion> versions;
};

struct Feed {
    QList<FeedApp> apps;
};

// Either a feed or a one-line, translated description of why the body is not one.
struct FeedDecoding {
    std::optional<Feed> feed;
    QString error;
};

namespace FeedFormat {

// All or nothing: one malformed entry, of any app, makes the whole body undecodable.
[[nodiscard]] FeedDecoding decode(const QByteArray &body);

// The first app, in feed order, whose id equals `appID` exactly; nullptr when there is none.
const FeedApp *findApp(const Feed &feed, const QString &appID);

// The entry with the largest build, the first of equals; nullptr when there are no versions.
const FeedVersion *newest(const FeedApp &app);

// notes_en for the English interface when the entry has it, else notes, else nothing.
QStringList notesFor(const FeedVersion &version, const QString &languageCode);

} // namespace FeedFormat
