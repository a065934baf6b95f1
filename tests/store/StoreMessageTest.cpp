// SPDX-License-Identifier: GPL-3.0-or-later
// The store's one line of feedback without a store: which news shows, and which report goes when
// what it said is no longer true.
#include "TestEnvironment.h"
#include "store/StoreMessage.h"

#include <QTest>

namespace {

using While = StoreMessage::While;

// Runs steps on message: "say:T" reports T, "missing:T" and "failed:T" report T while the folder
// is missing or a save failed, "back" and "saved" withdraw those, "clear" clears the line.
// Returns what the last step returned ("clear" returns true).
bool run(StoreMessage &message, const QStringList &steps)
{
    bool last = false;
    for (const QString &step : steps) {
        const QString name = step.section(u':', 0, 0);
        const QString text = step.section(u':', 1);
        if (name == u"say")
            last = message.report(text);
        else if (name == u"missing")
            last = message.report(While::FolderMissing, text);
        else if (name == u"failed")
            last = message.report(While::SaveFailed, text);
        else if (name == u"back")
            last = message.withdraw(While::FolderMissing);
        else if (name == u"saved")
            last = message.withdraw(While::SaveFailed);
        else if (name == u"clear") {
            message.clear();
            last = true;
        } else
            qFatal("unknown step %s", qPrintable(step));
    }
    return last;
}

} // namespace

class StoreMessageTest : public QObject {
    Q_OBJECT

private slots:
    void steps_data()
    {
        QTest::addColumn<QByteArray>("steps"); // separated by '|'
        QTest::addColumn<QByteArray>("shown"); // empty: no message
        QTest::addColumn<bool>("lastChanged");
        const auto row = [](const char *name, const char *steps, const char *shown, bool changed) {
            QTest::newRow(name) << QByteArray(steps) << QByteArray(shown) << changed;
        };

        row("first news stays", "say:A|say:B", "A", false);
        row("news after clear", "say:A|clear|say:B", "B", true);
        row("missing withdrawn when back", "missing:M|back", "", true);
        row("failure withdrawn once saved", "failed:F|saved", "", true);
        row("withdrawn only by its own end", "failed:F|back", "F", false);
        row("dropped report is not withdrawn in the other's place", "say:A|missing:M|back", "A",
            false);
        row("a later message survives the end of a cleared report", "missing:M|clear|say:B|back",
            "B", false);
        row("same words from elsewhere after the end stay", "failed:F|saved|say:F|saved", "F",
            false);
        row("second missing spell withdrawn too", "missing:M|back|missing:N|back", "", true);
        row("failure shown after a cleared one is withdrawn", "say:A|failed:F|clear|failed:G|saved",
            "", true);
    }

    void steps()
    {
        QFETCH(QByteArray, steps);
        QFETCH(QByteArray, shown);
        QFETCH(bool, lastChanged);
        StoreMessage message;
        QCOMPARE(run(message, QString::fromUtf8(steps).split(u'|')), lastChanged);
        QCOMPARE(message.text(),
                 shown.isEmpty() ? std::nullopt : std::optional(QString::fromUtf8(shown)));
    }

    // Each unreadable file is named once, even after the line was cleared; a new one is named
    // alone.
    void unreadableReportedOnce()
    {
        StoreMessage message;
        const QList<QByteArray> first{"/n/a.md", "/n/b.md"};
        QVERIFY(message.reportUnreadable(first));
        QVERIFY(message.text()->contains(QStringLiteral("a.md, b.md")));
        message.clear();
        QVERIFY(!message.reportUnreadable(first));
        QCOMPARE(message.text(), std::nullopt);
        QVERIFY(message.reportUnreadable(first + QList<QByteArray>{"/n/c.md"}));
        QVERIFY(message.text()->contains(QStringLiteral("c.md")));
        QVERIFY(!message.text()->contains(QStringLiteral("a.md")));
    }
};

QUILLON_TEST_MAIN(StoreMessageTest)
#include "StoreMessageTest.moc"
