// SPDX-License-Identifier: GPL-3.0-or-later
#include "CheckerOutcomes.h"
#include "TestEnvironment.h"

// What a trusted feed says: its decoding, the app's entry, the newest build and the notes.
class UpdateCheckerFeedTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are the Vietnamese keys themselves.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }
    // Runs after each row, so a row that switches to English cannot change the texts expected by
    // the next one.
    void cleanup() { Lang::shared().setChoice(AppLanguage::Vi); }

    void outcomes_data()
    {
        // A row holds the change to the setup, whether an earlier update (`primed`) is already
        // known, whether the check is manual, the language, the update and message expected
        // afterwards, and the number of feed and signature requests.
        outcomeColumns();

        const auto vi = AppLanguage::Vi;
        const auto en = AppLanguage::En;
        const Prepare asIs = [](Setup &) {};
        // An empty optional: no update is on offer after the check.
        const Expected none;

        // The signature is fetched even for a body that cannot be parsed, because decoding comes
        // after verification. A feed that fails to decode leaves the earlier update in place.
        QTest::newRow("not json") << Prepare([](Setup &s) { s.feed = "{\"apps\": ["; }) << true
                                  << true << vi << Expected(primed) << failed << 1 << 1;
        QTest::newRow("top level not an object")
            << Prepare([](Setup &s) { s.feed = "[]"; }) << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("/")) << 1 << 1;
        // The text "30" is not converted to a number. The message gives the path to the offending
        // value, with indexes counted from 0.
        QTest::newRow("build as string")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": "30"})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].build")) << 1 << 1;
        QTest::newRow("build as fraction")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 1.5})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].build")) << 1 << 1;
        // The reader keeps an integral value as an integer however it is written.
        QTest::newRow("build written as 30.0")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0", "build": 30.0})"); })
            << true << true << vi << Expected(Available{QStringLiteral("3.0"), 30, {}}) << QString()
            << 1 << 1;
        // 9223372036854775808 is 2^63, one more than a qint64 can hold. It must be reported as a
        // wrong type, not wrapped or rounded; the row "largest build" covers the last value that
        // fits.
        QTest::newRow("build beyond 64 bits")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "3.0", "build": 9223372036854775808})");
               })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].build")) << 1 << 1;
        // An absent key gets a different message from a key with a value of the wrong type.
        QTest::newRow("build missing")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "3.0"})"); }) << true << true
            << vi << Expected(primed) << missingKey(QStringLiteral("apps[0].versions[0].build"))
            << 1 << 1;
        QTest::newRow("version as number")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": 3, "build": 30})"); })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].version")) << 1 << 1;
        QTest::newRow("note line not text")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes": ["a", 2]})");
               })
            << true << true << vi << Expected(primed)
            << wrongType(QStringLiteral("apps[0].versions[0].notes[1]")) << 1 << 1;
        // The entry for this app is valid and offers build 30, but the fault in apps[0] still
        // fails the check: all entries are decoded before the app's own is looked up.
        QTest::newRow("other app without versions")
            << Prepare([](Setup &s) {
                   s.feed = R"({"apps": [{"id": "other"},
                                {"id": "quillon", "versions": [{"version": "3.0", "build": 30}]}]})";
               })
            << true << true << vi << Expected(primed)
            << missingKey(QStringLiteral("apps[0].versions")) << 1 << 1;
        QTest::newRow("apps missing")
            << Prepare([](Setup &s) { s.feed = R"({"app": []})"; }) << true << true << vi
            << Expected(primed) << missingKey(QStringLiteral("apps")) << 1 << 1;
        // The id is compared with case, so "Quillon" does not match "quillon". The feed itself
        // decodes, yet the earlier update is kept.
        QTest::newRow("no entry for the app") << Prepare([](Setup &s) {
            s.feed =
                R"({"apps": [{"id": "Quillon", "versions": [{"version": "3.0", "build": 30}]}]})";
        }) << true << true << vi << Expected(primed)
                                              << noEntry << 1 << 1;
        // An empty list decodes without error, but gives the same result as having no entry for
        // the app.
        QTest::newRow("entry without versions") << Prepare([](Setup &s) {
            s.feed = R"({"apps": [{"id": "quillon", "versions": []}]})";
        }) << true << true << vi << Expected(primed)
                                                << noEntry << 1 << 1;
        // The highest build on offer is 20, the same as the running one. An update needs a greater
        // build, so the earlier offer is withdrawn and a manual check says the version is current.
        QTest::newRow("running build is current") << Prepare([](Setup &s) {
            s.feed = R"({"apps": [{"id": "quillon", "versions": [
                                 {"version": "1.3", "build": 10}, {"version": "1.4", "build": 20}]}]})";
        }) << true << true << vi << none << current
                                                  << 1 << 1;
        // A negative build is a valid integer. It simply compares as older than 20, even though it
        // is the only version listed.
        QTest::newRow("running build is newer")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "1.0", "build": -5})"); })
            << true << true << vi << none << current << 1 << 1;
        QTest::newRow("newer build")
            << asIs << true << true << vi << Expected(newest) << QString() << 1 << 1;
        // 9223372036854775807 is the largest qint64 and must arrive without losing digits, as it
        // would on the way through a double.
        QTest::newRow("largest build")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "9.9", "build": 9223372036854775807})");
               })
            << false << true << vi
            << Expected(Available{QStringLiteral("9.9"), std::numeric_limits<qint64>::max(), {}})
            << QString() << 1 << 1;
        // Builds 30, 30 and 29: the first 30 wins and brings its own notes, "a". Letting an equal
        // build replace the best one so far would give 3.0b instead.
        QTest::newRow("tie on build: first wins")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "3.0a", "build": 30, "notes": ["a"]},
                                       {"version": "3.0b", "build": 30, "notes": ["b"]},
                                       {"version": "2.9", "build": 29})");
               })
            << false << true << vi
            << Expected(Available{QStringLiteral("3.0a"), 30, {QStringLiteral("a")}}) << QString()
            << 1 << 1;
        // Extra keys are accepted at the top level, in the app and in the version. A null `notes`
        // counts as absent, so the list comes out empty and no type error is raised.
        QTest::newRow("unknown keys ignored") << Prepare([](Setup &s) {
            s.feed = R"({"schema": 2, "apps": [{"id": "quillon", "url": "x", "versions": [
                                 {"version": "3.0", "build": 30, "notes": null, "size": 12, "sha": {}}]}]})";
        }) << false << true << vi << Expected(Available{QStringLiteral("3.0"), 30, {}})
                                              << QString() << 1 << 1;
        // The same 404 in a manual check gives a message. Here the earlier update stays, nothing
        // is said, and the signature is not requested.
        QTest::newRow("periodic: failure is silent")
            << Prepare([](Setup &s) { s.feedStatus = 404; }) << true << false << vi
            << Expected(primed) << QString() << 1 << 0;
        // Unlike a failed feed transfer, a feed without a signature withdraws the earlier update,
        // though a periodic check still shows no message.
        QTest::newRow("periodic: untrusted clears")
            << Prepare([](Setup &s) { s.signatureStatus = 404; }) << true << false << vi << none
            << QString() << 1 << 1;
        // Build 20 equals the running one, so the earlier offer disappears without the message a
        // manual check would leave.
        QTest::newRow("periodic: current clears")
            << Prepare([](Setup &s) { s.feed = feedWith(R"({"version": "1.4", "build": 20})"); })
            << true << false << vi << none << QString() << 1 << 1;
        QTest::newRow("periodic: newer build")
            << asIs << true << false << vi << Expected(newest) << QString() << 1 << 1;
        // With no address the check ends before any request, hence 0 and 0.
        QTest::newRow("periodic: no address is silent")
            << Prepare([](Setup &s) { s.info.remove(QStringLiteral("TovUpdateFeedURL")); }) << false
            << false << vi << none << QString() << 0 << 0;

        // Release notes in the interface language.
        const QByteArray both =
            R"({"version": "3.0", "build": 30, "notes": ["vi"], "notes_en": ["en"]})";
        // The rows run after this function has returned, so the lambda has to hold its own copy of
        // `both`.
        QTest::newRow("notes: english, both")
            << Prepare([both](Setup &s) { s.feed = feedWith(both); }) << false << false << en
            << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("en")}}) << QString()
            << 1 << 1;
        QTest::newRow("notes: vietnamese, both")
            << Prepare([both](Setup &s) { s.feed = feedWith(both); }) << false << false << vi
            << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("vi")}}) << QString()
            << 1 << 1;
        // English falls back to `notes` when the version has no `notes_en`.
        QTest::newRow("notes: english, only notes")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes": ["vi"]})");
               })
            << false << false << en
            << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("vi")}}) << QString()
            << 1 << 1;
        // The fallback works in one direction only: Vietnamese does not borrow the English notes
        // and gets an empty list.
        QTest::newRow("notes: vietnamese, only notes_en") << Prepare([](Setup &s) {
            s.feed = feedWith(R"({"version": "3.0", "build": 30, "notes_en": ["en"]})");
        }) << false << false << vi << Expected(Available{QStringLiteral("3.0"), 30, {}})
                                                          << QString() << 1 << 1;
        // An empty `notes_en` is present and therefore used as it is, so "vi" does not appear.
        // Compare the next row, where null counts as absent and the fallback applies.
        QTest::newRow("notes: english, empty notes_en") << Prepare([](Setup &s) {
            s.feed =
                feedWith(R"({"version": "3.0", "build": 30, "notes": ["vi"], "notes_en": []})");
        }) << false << false << en << Expected(Available{QStringLiteral("3.0"), 30, {}})
                                                        << QString() << 1 << 1;
        QTest::newRow("notes: english, null notes_en")
            << Prepare([](Setup &s) {
                   s.feed = feedWith(
                       R"({"version": "3.0", "build": 30, "notes": ["vi"], "notes_en": null})");
               })
            << false << false << en
            << Expected(Available{QStringLiteral("3.0"), 30, {QStringLiteral("vi")}}) << QString()
            << 1 << 1;
    }

    // Runs once for each row above.
    void outcomes() { runOutcome(); }
};

QUILLON_TEST_MAIN(UpdateCheckerFeedTest)
#include "UpdateCheckerFeedTest.moc"
