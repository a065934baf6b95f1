// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "lang/Lang.h"
#include "lang/Translate.h"

#include <QSettings>

namespace {

// Each call opens the same store anew. QSettings objects of one process see each other's changes
// at once, so a value set through one temporary is there for the next one and for a Lang built
// afterwards.
QSettings settings()
{
    return QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
}

// A resource folder holding en.lproj/Localizable.strings with the given content.
QString makeResources(const QString &name, const QByteArray &strings)
{
    // The folder returned is the parent of en.lproj, which is the level that LangSources takes.
    const QString folder = TestEnvironment::instance().makeFolder(name);
    QFile file(folder + QStringLiteral("/en.lproj/Localizable.strings"));
    // A short write counts as a failure too, because a cut-off table would make later checks fail
    // for a misleading reason.
    if (!QDir(folder).mkpath(QStringLiteral("en.lproj")) || !file.open(QIODevice::WriteOnly) ||
        file.write(strings) != strings.size())
        qFatal("cannot write the strings table");
    return folder;
}

// The keys are the Vietnamese texts themselves. The table ends after a complete entry, so
// malformedTableIsEmpty can append a broken one to it.
const QByteArray englishTable = "\"Ghi chú mới\" = \"New note\";\n"
                                "\"%d từ\" = \"%d words\";\n"
                                "\"%d từ#one\" = \"%d word\";\n"
                                "\"Giới thiệu Quillon %@\" = \"About Quillon %@\";\n";

// The lambda keeps its own copy of the list, so it stays usable after the caller's temporary is
// gone, for instance when a later setChoice(System) needs the preferred languages again.
LangSources sources(const QStringList &preferred, const QString &folder)
{
    return {[preferred] { return preferred; }, folder};
}

} // namespace

// Most tests build their own Lang from a fake language list and a strings table in a test folder,
// so neither the machine's language nor the build's table matters. The stored settings are shared
// by all of them; countedTexts alone uses the shared instance.
class LangTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. Lang writes to the settings, so without
    // this the choice of one row would decide the language of the next.
    void init() { settings().clear(); }

    void effectiveCode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("appleLanguages");

        // An invalid QVariant is what value() gives for an absent key, so comparing with it checks
        // that the key was removed.
        const QVariant removed;
        // An empty stored text means that the choice key is not set at all.
        QTest::newRow("system vi-VN first") << "" << QStringList{"vi-VN", "en"} << "vi"
                                            << "vi_VN" << removed;
        QTest::newRow("system plain vi") << "system" << QStringList{"vi"} << "vi"
                                         << "vi_VN" << removed;
        QTest::newRow("system French") << "" << QStringList{"fr-FR"} << "en"
                                       << "en_US" << removed;
        QTest::newRow("system empty list") << "" << QStringList{} << "en"
                                           << "en_US" << removed;
        // Only the first preferred language decides: vi in second place does not count. The locale
        // is en_US even though the system asks for en-GB.
        QTest::newRow("system English then vi") << "" << QStringList{"en-GB", "vi"} << "en"
                                                << "en_US" << removed;
        QTest::newRow("vi chosen on English system") << "vi" << QStringList{"en-US"} << "vi"
                                                     << "vi_VN" << QVariant(QStringList{"vi"});
        QTest::newRow("en chosen on Vietnamese system") << "en" << QStringList{"vi-VN"} << "en"
                                                        << "en_US" << QVariant(QStringList{"en"});
        // The match is exact, so "VI" falls back to the system list, here English. The odd word
        // itself stays stored.
        QTest::newRow("other letter case is system") << "VI" << QStringList{"en"} << "en"
                                                     << "en_US" << removed;
        // "english" is not taken for "en" by its beginning: the system list decides and gives vi.
        QTest::newRow("unknown word is system") << "english" << QStringList{"vi"} << "vi"
                                                << "vi_VN" << removed;
    }

    void effectiveCode()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, preferred);
        QFETCH(QString, code);
        QFETCH(QString, locale);
        QFETCH(QVariant, appleLanguages);

        if (!stored.isEmpty())
            settings().setValue(Lang::choiceKey, stored);
        settings().setValue(Lang::appleLanguagesKey,
                            QStringList{"xx"}); // must be replaced or removed
        Lang lang(sources(preferred, makeResources("res", englishTable)));

        QCOMPARE(lang.code(), code);
        QCOMPARE(lang.locale().name(), locale);
        QCOMPARE(settings().value(Lang::appleLanguagesKey), appleLanguages);
        // Construction never rewrites the stored choice.
        QCOMPARE(settings().value(Lang::choiceKey).toString(), stored);
        // Only English has a table. In Vietnamese the key is already the text to show, so there is
        // no entry even though the folder holds one.
        QCOMPARE(lang.tableEntry("Ghi chú mới").has_value(), code == "en");
    }

    // The choice of English stands without its table: code, locale and the stored languages are
    // English, and only the texts fall back to their keys.
    void englishWithoutResourceShowsVietnamese()
    {
        settings().setValue(Lang::choiceKey, "en");
        // Shows in the log, never to the user.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^no strings table for \"en\""));
        // The warning comes during construction, so ignoreMessage has to be called before this
        // line. It also fails the test if the warning never comes.
        Lang lang(sources({"vi"}, TestEnvironment::instance().makeFolder("empty")));
        QCOMPARE(lang.code(), QString("en"));
        QCOMPARE(lang.locale().name(), QString("en_US"));
        QCOMPARE(lang.translate("Ghi chú mới"), QString("Ghi chú mới"));
        QCOMPARE(settings().value(Lang::appleLanguagesKey).toStringList(), QStringList{"en"});
    }

    void malformedTableIsEmpty()
    {
        settings().setValue(Lang::choiceKey, "en");
        const QString folder = makeResources("bad", englishTable + "\"broken\" = ;\n");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^strings table unreadable or malformed: .*/bad/"));
        Lang lang(sources({}, folder));
        QCOMPARE(lang.code(), QString("en"));
        // This entry is well formed and stands before the broken one, yet it is gone too: one
        // error drops the whole table.
        QVERIFY(!lang.tableEntry("Ghi chú mới"));
    }

    void settingChoiceStoresReloadsAndNotifies()
    {
        // Nothing is stored, so the system list decides and Lang starts in Vietnamese. The first
        // setChoice is therefore a real change.
        Lang lang(sources({"vi"}, makeResources("res", englishTable)));
        QSignalSpy spy(&lang, &Lang::choiceChanged);
        // The table is already new when observers hear of the change.
        QString seen;
        // The slot runs inside setChoice, on the same thread, so seen is filled by the time the
        // call returns.
        connect(&lang, &Lang::choiceChanged, this, [&] { seen = lang.translate("Ghi chú mới"); });

        lang.setChoice(AppLanguage::En);
        QCOMPARE(seen, QString("New note"));
        QCOMPARE(settings().value(Lang::choiceKey).toString(), QString("en"));
        QCOMPARE(settings().value(Lang::appleLanguagesKey).toStringList(), QStringList{"en"});

        // The same value again still rewrites the settings and notifies.
        settings().remove(Lang::choiceKey);
        // With both keys gone, a setChoice that returned early for an unchanged value would leave
        // them absent and fail the next two checks.
        settings().remove(Lang::appleLanguagesKey);
        lang.setChoice(AppLanguage::En);
        QCOMPARE(settings().value(Lang::choiceKey).toString(), QString("en"));
        QCOMPARE(settings().value(Lang::appleLanguagesKey).toStringList(), QStringList{"en"});

        // Following the system is stored as the word "system", while the languages key is removed
        // rather than filled with the system's list.
        lang.setChoice(AppLanguage::System);
        QCOMPARE(lang.code(), QString("vi"));
        QVERIFY(!settings().contains(Lang::appleLanguagesKey));
        QCOMPARE(settings().value(Lang::choiceKey).toString(), QString("system"));
        // One signal for each of the three setChoice calls, the repeated one included.
        QCOMPARE(spy.count(), 3);
    }

    void keysMatchUnderCanonicalEquivalence()
    {
        settings().setValue(Lang::choiceKey, "en");
        // The table's key is decomposed (NFD), the lookup precomposed, and the other way round.
        const QByteArray decomposedKey =
            QString("Ghi chú mới").normalized(QString::NormalizationForm_D).toUtf8();
        // In NFD, ớ becomes o, a horn and an acute accent, so a plain QString comparison finds the
        // two spellings unequal. In "Đóng" only the ó splits; Đ has no decomposition.
        Lang lang(
            sources({}, makeResources("nfd", "\"" + decomposedKey +
                                                 "\" = \"New note\";\n\"Đóng\" = \"Close\";")));
        QCOMPARE(lang.translate("Ghi chú mới"), QString("New note"));
        QCOMPARE(lang.translate(QString("Đóng").normalized(QString::NormalizationForm_D)),
                 QString("Close"));
    }

    void appLanguageRawValues()
    {
        QCOMPARE(AppLanguages::fromRawValue("system"), std::optional(AppLanguage::System));
        QCOMPARE(AppLanguages::fromRawValue("vi"), std::optional(AppLanguage::Vi));
        QCOMPARE(AppLanguages::fromRawValue("en"), std::optional(AppLanguage::En));
        // Raw values are matched exactly; another letter case or an empty text gives no language.
        QVERIFY(!AppLanguages::fromRawValue("EN"));
        QVERIFY(!AppLanguages::fromRawValue(""));
        for (AppLanguage language : AppLanguages::allCases)
            QCOMPARE(AppLanguages::fromRawValue(AppLanguages::rawValue(language)),
                     std::optional(language));
    }

    // The free functions go through the shared instance, whose table comes from the data folder
    // of the build; the count rule is checked against it.
    void countedTexts()
    {
        Lang &lang = Lang::shared();
        lang.setChoice(AppLanguage::En);
        QVERIFY2(lang.tableEntry("%d từ#one"), "the English table has a singular for words");
        // A count of 1 takes the "#one" entry; 0 and 2 take the plain key.
        QCOMPARE(LN("%d từ", 1), QString("1 word"));
        QCOMPARE(LN("%d từ", 0), QString("0 words"));
        QCOMPARE(LN("%d từ", 2), QString("2 words"));
        // A key without an entry serves as the format itself, and its arguments are still filled
        // in.
        QCOMPARE(L("Một khoá không có trong bảng %@", QString("x")),
                 QString("Một khoá không có trong bảng x"));
        // The languages' own names stay the same in either language, as the check for English
        // further down shows; only the title for the system choice is translated.
        QCOMPARE(AppLanguages::title(AppLanguage::Vi), QString("Tiếng Việt"));
        QCOMPARE(AppLanguages::title(AppLanguage::System), QString("Follow system"));

        lang.setChoice(AppLanguage::Vi);
        QCOMPARE(LN("%d từ", 1), QString("1 từ"));
        QCOMPARE(AppLanguages::title(AppLanguage::En), QString("English"));
        QCOMPARE(L("Giới thiệu Quillon %@", QString("%d%@")), QString("Giới thiệu Quillon %d%@"));
    }

    // One thread looks a text up while another switches the language 200 times. A lookup may give
    // the old or the new text, but nothing else.
    void concurrentLookupsSeeWholePairs()
    {
        Lang lang(sources({"vi"}, makeResources("res", englishTable)));
        std::atomic<bool> stop = false;
        std::atomic<int> torn = 0;
        QThread *reader = QThread::create([&] {
            while (!stop) {
                const QString text = lang.translate("Ghi chú mới");
                if (text != "Ghi chú mới" && text != "New note")
                    ++torn;
            }
        });
        reader->start();
        // Starts with English at i = 0 and then alternates, so each call really changes the
        // language.
        for (int i = 0; i < 200; ++i)
            lang.setChoice(i % 2 ? AppLanguage::Vi : AppLanguage::En);
        stop = true;
        // The reader uses lang, stop and torn by reference, so it must end before they go out of
        // scope. For the same reason no check stands between start and wait: a failing one would
        // return early with the thread still running.
        reader->wait();
        delete reader;
        QCOMPARE(torn.load(), 0);
    }
};

QUILLON_TEST_MAIN(LangTest)
#include "LangTest.moc"
