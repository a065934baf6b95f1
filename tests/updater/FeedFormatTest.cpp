// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "lang/Lang.h"
#include "updater/FeedFormat.h"

#include <limits>

// The feed decoder on its own: no server, no signature.
namespace {

// Tests the feed decoder and the two choices made from its result: which version entry is the
// newest and which notes fit a language. decode() runs raw JSON bodies through
// FeedFormat::decode() and compares either a flattened picture of the feed or the error sentence.
// choosing() decodes first, then passes the feed to findApp() and the app to newest(). notesFor()
// needs no JSON and builds its version entry by hand. The helpers here assemble the bodies and the
// expected Vietnamese sentences, so the language must be set before the first row runs.
const QString jsonError = QStringLiteral("Thông tin cập nhật không phải JSON hợp lệ: ");

// The path joins keys with dots and counts array positions from 0, as in
// "apps[0].versions[0].build"; "/" is the top level value.
QString wrongType(const QString &path)
{
    return QStringLiteral("Mục \"%1\" trong thông tin cập nhật có kiểu không đúng.").arg(path);
}

// For a value of the right type whose content is refused; the rows expect it for the version text.
QString badValue(const QString &path)
{
    return QStringLiteral("Mục \"%1\" trong thông tin cập nhật có giá trị không hợp lệ.").arg(path);
}

// For a key that is not there at all. A required key that is present but null is expected as
// wrongType() instead.
QString missingKey(const QString &path)
{
    return QStringLiteral("Thiếu mục \"%1\" trong thông tin cập nhật.").arg(path);
}

// A feed for "quillon" with the given version entries, as raw JSON.
QByteArray feedWith(const QByteArray &versionEntries)
{
    // The fragment goes in unchecked, so a row can also pass something that is no object, such as
    // a bare string. It lands at apps[0].versions[0].
    return R"({"apps": [{"id": "quillon", "versions": [)" + versionEntries + "]}]}";
}

// A one-entry feed whose version text is `version`, written with JSON escapes as given.
QByteArray feedWithVersion(const QByteArray &version)
{
    // Nothing is escaped here: a backslash sequence in `version` reaches the decoder as written
    // and becomes a character only when the JSON is read. The build is fixed, hence the "/30" in
    // the expected pictures.
    return feedWith(R"({"version": ")" + version + R"(", "build": 30})");
}

// A compact, comparable picture of a decoded feed: "id: version/build[notes|notes_en]; ...".
QString describe(const Feed &feed)
{
    QStringList apps;
    for (const FeedApp &app : feed.apps) {
        QStringList versions;
        for (const FeedVersion &version : app.versions) {
            const auto lines = [](const std::optional<QStringList> &notes) {
                // Keeps absent and empty apart: absent notes give "-", an empty list gives "[]".
                // Thus "3.0/30[]-" has an empty notes list and no notes_en.
                return notes ? u'[' + notes->join(u',') + u']' : QStringLiteral("-");
            };
            // Both note texts go in with one arg() call, so a percent sign in the first cannot be
            // taken for the place of the second.
            versions << QStringLiteral("%1/%2%3%4")
                            .arg(version.version)
                            .arg(version.build)
                            .arg(lines(version.notes), lines(version.notesEn));
        }
        // An app without versions still leaves its id and the colon, as in "b: ".
        apps << app.id + QStringLiteral(": ") + versions.join(u' ');
    }
    return apps.join(QStringLiteral("; "));
}

} // namespace

// Lets the optional list be a column type in notesFor_data(). It has to stand outside any
// namespace and before the first use as a column.
Q_DECLARE_METATYPE(std::optional<QStringList>)

class FeedFormatTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are the Vietnamese keys themselves.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    // An empty error marks a row that must decode; decode() goes by that column and not by an
    // empty picture.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("feed");  // describe() of the result; empty when undecodable
        QTest::addColumn<QString>("error"); // ending in ": " means that text and any reason

        const QString none;
        // A feed without apps is valid, yet its picture is empty too, the same as for an
        // undecodable body. Only the error column tells the two apart.
        QTest::newRow("no apps") << QByteArray(R"({"apps": []})") << QString() << none;
        QTest::newRow("one entry") << feedWith(R"({"version": "3.0", "build": 30})")
                                   << QStringLiteral("quillon: 3.0/30--") << none;
        QTest::newRow("notes and english notes")
            << feedWith(
                   R"({"version": "3.0", "build": 30, "notes": ["a", "b"], "notes_en": ["c"]})")
            << QStringLiteral("quillon: 3.0/30[a,b][c]") << none;
        // Null is accepted for the two optional lists only as a whole; a null line inside a list
        // is an error, as is a null build.
        QTest::newRow("null notes count as absent")
            << feedWith(R"({"version": "3.0", "build": 30, "notes": null, "notes_en": null})")
            << QStringLiteral("quillon: 3.0/30--") << none;
        // The empty list must survive decoding as a list, since notesFor() treats an empty English
        // list differently from an absent one.
        QTest::newRow("empty notes") << feedWith(R"({"version": "3.0", "build": 30, "notes": []})")
                                     << QStringLiteral("quillon: 3.0/30[]-") << none;
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"x": 1, "apps": [{"id": "quillon", "y": [], "versions": [)"
                          R"({"version": "3.0", "build": 30, "z": {"w": 1}}]}]})")
            << QStringLiteral("quillon: 3.0/30--") << none;
        // Neither ids nor builds are in rising order here, so a decoder that sorted either list
        // would fail.
        QTest::newRow("apps and versions in feed order")
            << QByteArray(R"({"apps": [{"id": "b", "versions": []}, {"id": "a", "versions": [)"
                          R"({"version": "2", "build": 2}, {"version": "1", "build": 1}]}]})")
            << QStringLiteral("b: ; a: 2/2-- 1/1--") << none;
        // The reader keeps an integral value as an integer however it is written.
        QTest::newRow("build written as 30.0") << feedWith(R"({"version": "3.0", "build": 30.0})")
                                               << QStringLiteral("quillon: 3.0/30--") << none;
        // This is 2^63 - 1, the top of qint64. A detour through double would round it to 2^63; the
        // row with one more expects an error.
        QTest::newRow("largest build")
            << feedWith(R"({"version": "9", "build": 9223372036854775807})")
            << QStringLiteral("quillon: 9/%1--").arg(std::numeric_limits<qint64>::max()) << none;
        // The sign of a build is not checked, only that it is an integer that fits.
        QTest::newRow("negative build") << feedWith(R"({"version": "0", "build": -5})")
                                        << QStringLiteral("quillon: 0/-5--") << none;
        // The key must be present, but its text may be empty: the length has an upper bound only.
        QTest::newRow("empty version text") << feedWith(R"({"version": "", "build": 1})")
                                            << QStringLiteral("quillon: /1--") << none;
        // The longest text accepted; the row with 65 characters is refused.
        QTest::newRow("version of 64 characters")
            << feedWithVersion(QByteArray(64, '7'))
            << QStringLiteral("quillon: %1/30--").arg(QString(64, u'7')) << none;
        // A right-to-left letter is fine in itself; the refused characters are the invisible
        // controls that change direction.
        QTest::newRow("version with letters of other scripts")
            << feedWithVersion(R"(3.0 b\u00eata \u05d1)")
            << QStringLiteral("quillon: 3.0 bêta \u05d1/30--") << none;

        const QString undecodable;
        QTest::newRow("empty body") << QByteArray() << undecodable << jsonError;
        QTest::newRow("not json") << QByteArray("{\"apps\": [") << undecodable << jsonError;
        // The body is valid JSON, so the complaint is about the type and not the jsonError text.
        QTest::newRow("top level array") << QByteArray("[]") << undecodable << wrongType("/");
        QTest::newRow("apps missing") << QByteArray("{}") << undecodable << missingKey("apps");
        QTest::newRow("apps not an array")
            << QByteArray(R"({"apps": {}})") << undecodable << wrongType("apps");
        QTest::newRow("app not an object")
            << QByteArray(R"({"apps": ["quillon"]})") << undecodable << wrongType("apps[0]");
        QTest::newRow("id missing") << QByteArray(R"({"apps": [{"versions": []}]})") << undecodable
                                    << missingKey("apps[0].id");
        QTest::newRow("id not text") << QByteArray(R"({"apps": [{"id": 7, "versions": []}]})")
                                     << undecodable << wrongType("apps[0].id");
        QTest::newRow("versions missing") << QByteArray(R"({"apps": [{"id": "quillon"}]})")
                                          << undecodable << missingKey("apps[0].versions");
        // Null counts as a value of the wrong type here, not as a missing key.
        QTest::newRow("versions null")
            << QByteArray(R"({"apps": [{"id": "quillon", "versions": null}]})") << undecodable
            << wrongType("apps[0].versions");
        QTest::newRow("entry not an object")
            << feedWith(R"("3.0")") << undecodable << wrongType("apps[0].versions[0]");
        QTest::newRow("version missing") << feedWith(R"({"build": 30})") << undecodable
                                         << missingKey("apps[0].versions[0].version");
        QTest::newRow("version as number")
            << feedWith(R"({"version": 3.0, "build": 30})") << undecodable
            << wrongType("apps[0].versions[0].version");
        // Shown inside the interface's sentences: bounded, and nothing that reorders or hides text.
        const QString versionPath = QStringLiteral("apps[0].versions[0].version");
        QTest::newRow("version of 65 characters")
            << feedWithVersion(QByteArray(65, '7')) << undecodable << badValue(versionPath);
        // 4 << 20 is 4194304 characters. The error names only the path, so the message stays short
        // however long the text was.
        QTest::newRow("version of megabytes")
            << feedWithVersion(QByteArray(4 << 20, '7')) << undecodable << badValue(versionPath);
        for (const char *escape : {"u202e", "u202a", "u202b", "u202c", "u202d", "u2066", "u2067",
                                   "u2068", "u2069", "u200e", "u200f", "u061c"})
            QTest::addRow("version with bidirectional control %s", escape)
                << feedWithVersion("3.0\\" + QByteArray(escape) + "1") << undecodable
                << badValue(versionPath);
        QTest::newRow("version with zero width space format character")
            << feedWithVersion(R"(3.\u200b0)") << undecodable << badValue(versionPath);
        // JSON does not allow raw control characters inside a string. Written as an escape, the
        // line feed gets past the reader and tests the check on the value.
        QTest::newRow("version with line feed")
            << feedWithVersion(R"(3.0\nnew)") << undecodable << badValue(versionPath);
        QTest::newRow("version with escape control")
            << feedWithVersion(R"(\u001b[2J3.0)") << undecodable << badValue(versionPath);
        // U+2028 is neither a control nor a format character in Unicode, so a check for those two
        // kinds alone would let it through.
        QTest::newRow("version with line separator")
            << feedWithVersion(R"(3.0\u2028)") << undecodable << badValue(versionPath);
        QTest::newRow("build missing") << feedWith(R"({"version": "3.0"})") << undecodable
                                       << missingKey("apps[0].versions[0].build");
        QTest::newRow("build as string") << feedWith(R"({"version": "3.0", "build": "30"})")
                                         << undecodable << wrongType("apps[0].versions[0].build");
        // 1.5 has no integer value and is refused, whereas 30.0 above is taken as 30.
        QTest::newRow("build as fraction") << feedWith(R"({"version": "3.0", "build": 1.5})")
                                           << undecodable << wrongType("apps[0].versions[0].build");
        QTest::newRow("build null") << feedWith(R"({"version": "3.0", "build": null})")
                                    << undecodable << wrongType("apps[0].versions[0].build");
        // One more than the largest qint64. It is reported as a wrong type, not as a bad value.
        QTest::newRow("build beyond 64 bits")
            << feedWith(R"({"version": "3.0", "build": 9223372036854775808})") << undecodable
            << wrongType("apps[0].versions[0].build");
        QTest::newRow("notes not an array")
            << feedWith(R"({"version": "3.0", "build": 30, "notes": "a"})") << undecodable
            << wrongType("apps[0].versions[0].notes");
        // The path leads to the single bad line: the 2 is the second line, so its index is 1.
        QTest::newRow("note line not text")
            << feedWith(R"({"version": "3.0", "build": 30, "notes": ["a", 2]})") << undecodable
            << wrongType("apps[0].versions[0].notes[1]");
        QTest::newRow("english note line not text")
            << feedWith(R"({"version": "3.0", "build": 30, "notes_en": [null]})") << undecodable
            << wrongType("apps[0].versions[0].notes_en[0]");
        // All or nothing: a bad entry of another app spoils the whole feed.
        QTest::newRow("another app's second entry")
            << QByteArray(
                   R"({"apps": [{"id": "quillon", "versions": []}, {"id": "other", "versions": [)"
                   R"({"version": "1", "build": 1}, {"version": "2"}]}]})")
            << undecodable << missingKey("apps[1].versions[1].build");
    }

    void decode()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, feed);
        QFETCH(QString, error);

        const FeedDecoding decoding = FeedFormat::decode(body);
        // A feed must be there exactly when the row expects no error. A mismatch ends the row
        // here, before the error text is looked at.
        QCOMPARE(decoding.feed.has_value(), error.isEmpty());
        if (decoding.feed) {
            QCOMPARE(describe(*decoding.feed), feed);
            QCOMPARE(decoding.error, QString());
        } else if (error.endsWith(QStringLiteral(": "))) {
            // The reason after the prefix comes from the JSON reader, so its words are not fixed
            // here; it only has to exist and stay on one line.
            QVERIFY2(decoding.error.startsWith(error), qPrintable(decoding.error));
            QVERIFY2(decoding.error.size() > error.size(), qPrintable(decoding.error));
            QVERIFY(!decoding.error.contains(u'\n'));
        } else {
            QCOMPARE(decoding.error, error);
        }
    }

    void choosing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("appID");
        QTest::addColumn<QString>("newest"); // "version/build", empty for none

        // The id "quillon" occurs twice, and the first app must win, or the result would be 9/900.
        // Within it the builds are 20, 30, 25, 30: the largest is 30, and of the two entries that
        // have it the earlier one, "3a", is expected.
        const QByteArray twoApps = R"({"apps": [
          {"id": "Quillon", "versions": [{"version": "8", "build": 800}]},
          {"id": "quillon", "versions": [{"version": "2", "build": 20}, {"version": "3a", "build": 30},
                                         {"version": "2.5", "build": 25}, {"version": "3b", "build": 30}]},
          {"id": "quillon", "versions": [{"version": "9", "build": 900}]}]})";
        QTest::newRow("largest build, first of equals") << twoApps << "quillon"
                                                        << "3a/30";
        QTest::newRow("id matches exactly") << twoApps << "Quillon"
                                            << "8/800";
        // findApp() returns null for this id, so newest() is not called at all.
        QTest::newRow("no such app") << twoApps << "QUILLON"
                                     << "";
        // Here the app is found, and it is newest() that returns null.
        QTest::newRow("app without versions")
            << QByteArray(R"({"apps": [{"id": "quillon", "versions": []}]})") << "quillon"
            << "";
    }

    void choosing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, appID);
        QFETCH(QString, newest);

        const FeedDecoding decoding = FeedFormat::decode(body);
        // Stops the row with the decoder's own error before the feed is dereferenced below.
        QVERIFY2(decoding.feed, qPrintable(decoding.error));
        const FeedApp *app = FeedFormat::findApp(*decoding.feed, appID);
        const FeedVersion *found = app ? FeedFormat::newest(*app) : nullptr;
        // No version compares as an empty string. A found one always has the slash, so it cannot
        // be mistaken for none.
        QCOMPARE(found ? found->version + u'/' + QString::number(found->build) : QString(), newest);
    }

    // The rows fix a one-way fallback: English falls back to notes when notes_en is absent, but
    // Vietnamese does not fall back to notes_en.
    void notesFor_data()
    {
        QTest::addColumn<std::optional<QStringList>>("notes");
        QTest::addColumn<std::optional<QStringList>>("notesEn");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");

        const std::optional<QStringList> absent;
        const std::optional<QStringList> vi = QStringList{"vi"};
        const std::optional<QStringList> en = QStringList{"en"};
        QTest::newRow("english, both") << vi << en << "en" << QStringList{"en"};
        QTest::newRow("vietnamese, both") << vi << en << "vi" << QStringList{"vi"};
        QTest::newRow("english, only notes") << vi << absent << "en" << QStringList{"vi"};
        QTest::newRow("vietnamese, only english") << absent << en << "vi" << QStringList();
        // An English list that is present but empty still wins over the Vietnamese notes; the
        // fallback depends on absence, not on emptiness.
        QTest::newRow("english, empty english")
            << vi << std::optional<QStringList>(QStringList()) << "en" << QStringList();
        QTest::newRow("none") << absent << absent << "en" << QStringList();
    }

    void notesFor()
    {
        QFETCH(std::optional<QStringList>, notes);
        QFETCH(std::optional<QStringList>, notesEn);
        QFETCH(QString, language);
        // The version text and build are fillers. The values follow the member order of
        // FeedVersion, with notes before notesEn; swapping the two would still compile.
        const FeedVersion version{QStringLiteral("1"), 1, notes, notesEn};
        QTEST(FeedFormat::notesFor(version, language), "expected");
    }
};

QUILLON_TEST_MAIN(FeedFormatTest)
#include "FeedFormatTest.moc"
