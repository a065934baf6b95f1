// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/FeedFormat.h"

#include "lang/Translate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace FeedFormat {

namespace {

// Thrown inside decode only; carries the translated description.
struct DecodeError {
    QString text;
};

// Never returns, which its callers count on: required() reads the iterator straight after this
// call, and on a missing key that would be the end iterator.
[[noreturn]] void missing(const QString &path)
{
    throw DecodeError{L(QStringLiteral("Thiếu mục \"%@\" trong thông tin cập nhật."), path)};
}

[[noreturn]] void wrongType(const QString &path)
{
    throw DecodeError{
        L(QStringLiteral("Mục \"%@\" trong thông tin cập nhật có kiểu không đúng."), path)};
}

[[noreturn]] void badValue(const QString &path)
{
    throw DecodeError{
        L(QStringLiteral("Mục \"%@\" trong thông tin cập nhật có giá trị không hợp lệ."), path)};
}

// Longer than any real version, and enough to keep a hostile feed from stalling the interface.
constexpr qsizetype kMaxVersionLength = 64;

// The version is shown inside sentences of the interface: a control, format (bidirectional
// overrides and isolates among them) or line-separating character would garble the words around it.
bool isDisplayableVersion(const QString &text)
{
    // The size is in UTF-16 units, so a character outside the basic plane counts as two: 64 units
    // pass, 65 do not. Testing this first also spares an overlong text the conversion and scan
    // below.
    if (text.size() > kMaxVersionLength)
        return false;
    // Whole code points are needed here: taken as single QChars, both halves of a valid surrogate
    // pair would fall under Other_Surrogate and the version would be refused.
    for (const char32_t character : text.toUcs4()) {
        switch (QChar::category(character)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

// `path` serves only the error message, while `key` does the lookup. A key that is present with a
// null value gets through here and is then reported by the type check as a wrong type, not as
// missing.
QJsonValue required(const QJsonObject &object, const QString &key, const QString &path)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        missing(path);
    return it.value();
}

QString string(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        wrongType(path);
    return value.toString();
}

QJsonArray array(const QJsonValue &value, const QString &path)
{
    if (!value.isArray())
        wrongType(path);
    return value.toArray();
}

QJsonObject object(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        wrongType(path);
    return value.toObject();
}

// Only an integer literal within the signed 64-bit range: the reader keeps those as integers and
// turns fractions, exponents and overflows into doubles.
qint64 integer(const QJsonValue &value, const QString &path)
{
    // toVariant() exposes how the number is stored: 12 arrives as LongLong and is accepted, while
    // 12.5 arrives as Double and the text "12" as QString, and both are refused.
    const QVariant variant = value.toVariant();
    if (variant.typeId() != QMetaType::LongLong)
        wrongType(path);
    return variant.toLongLong();
}

std::optional<QStringList> optionalLines(const QJsonObject &object, const QString &key,
                                         const QString &path)
{
    const QJsonValue value = object.value(key);
    // An empty array is not caught here: it gives a list that is present but empty, and notesFor()
    // treats that differently from nullopt.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QJsonArray lines = array(value, path);
    QStringList result;
    // Paths are built from fixed keys and indexes alone, so `path` brings no place marker of its
    // own for the second arg() to fill. A bad line is reported as, say,
    // apps[0].versions[2].notes[1].
    for (qsizetype i = 0; i < lines.size(); ++i)
        result.append(string(lines[i], QStringLiteral("%1[%2]").arg(path).arg(i)));
    return result;
}

// Fields are checked one after another and the first fault throws, so a single fault is reported
// even when an entry has several.
FeedVersion version(const QJsonValue &value, const QString &path)
{
    const QJsonObject entry = object(value, path);
    FeedVersion result;
    const QString versionPath = path + QStringLiteral(".version");
    result.version = string(required(entry, QStringLiteral("version"), versionPath), versionPath);
    if (!isDisplayableVersion(result.version))
        badValue(versionPath);
    const QString buildPath = path + QStringLiteral(".build");
    result.build = integer(required(entry, QStringLiteral("build"), buildPath), buildPath);
    result.notes = optionalLines(entry, QStringLiteral("notes"), path + QStringLiteral(".notes"));
    result.notesEn =
        optionalLines(entry, QStringLiteral("notes_en"), path + QStringLiteral(".notes_en"));
    return result;
}

FeedApp app(const QJsonValue &value, const QString &path)
{
    const QJsonObject entry = object(value, path);
    FeedApp result;
    const QString idPath = path + QStringLiteral(".id");
    result.id = string(required(entry, QStringLiteral("id"), idPath), idPath);
    const QString versionsPath = path + QStringLiteral(".versions");
    const QJsonArray versions =
        array(required(entry, QStringLiteral("versions"), versionsPath), versionsPath);
    // An empty array is accepted and leaves the app without versions, the case in which newest()
    // returns nullptr.
    for (qsizetype i = 0; i < versions.size(); ++i)
        result.versions.append(
            version(versions[i], QStringLiteral("%1[%2]").arg(versionsPath).arg(i)));
    return result;
}

} // namespace

// The one place where DecodeError is caught: the helpers throw from any depth, and callers see
// only a FeedDecoding with either the feed or the error set.
FeedDecoding decode(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt, L(QStringLiteral("Thông tin cập nhật không phải JSON hợp lệ: %@"),
                                parseError.errorString())};
    try {
        // Valid JSON can still have an array at the top, which the parser accepts; "/" stands for
        // the document itself in the message.
        if (!document.isObject())
            wrongType(QStringLiteral("/"));
        const QJsonObject top = document.object();
        const QJsonArray apps = array(required(top, QStringLiteral("apps"), QStringLiteral("apps")),
                                      QStringLiteral("apps"));
        // Filled locally and moved out only after the last app has decoded, so a throw halfway
        // discards the apps already read.
        Feed feed;
        for (qsizetype i = 0; i < apps.size(); ++i)
            feed.apps.append(app(apps[i], QStringLiteral("apps[%1]").arg(i)));
        return {std::move(feed), {}};
    } catch (const DecodeError &error) {
        return {std::nullopt, error.text};
    }
}

// The result points into `feed`, so it is valid only while that feed lives and its list is left
// unchanged.
const FeedApp *findApp(const Feed &feed, const QString &appID)
{
    for (const FeedApp &app : feed.apps) {
        if (app.id == appID)
            return &app;
    }
    return nullptr;
}

const FeedVersion *newest(const FeedApp &app)
{
    const FeedVersion *best = nullptr;
    for (const FeedVersion &version : app.versions) {
        // The null test lets the first entry win whatever its build, even zero or negative. The
        // strict comparison keeps the earlier of equals: builds 7, 9, 9 give the second entry.
        if (!best || version.build > best->build)
            best = &version;
    }
    return best;
}

QStringList notesFor(const FeedVersion &version, const QString &languageCode)
{
    // Tests whether the list is present, not whether it has lines: an empty notes_en gives English
    // readers no notes instead of falling back to `notes`. The code must be exactly "en".
    if (languageCode == QLatin1String("en") && version.notesEn)
        return *version.notesEn;
    return version.notes.value_or(QStringList{});
}

} // namespace FeedFormat
