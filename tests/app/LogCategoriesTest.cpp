// SPDX-License-Identifier: GPL-3.0-or-later
// Quillon writes nothing on stderr in normal use: its debug lines are there only when asked for
// (QT_LOGGING_RULES), while failures (warnings) and the few info lines still show.
#include "app/Log.h"
#include "desktop/Log.h"
#include "lang/Log.h"
#include "platform/Log.h"
#include "store/Log.h"
#include "updater/Log.h"

#include <QStringList>
#include <QTest>

namespace {

// Runs one check per logging category with a message handler in place of Qt's own, so that
// whatever passes the category filter lands in g_lines instead of on stderr. init() gives each
// data row an empty list and fresh filter rules, and cleanup() hands the messages back to Qt. The
// check logs under the default rules first, then under a rule that turns debug output on, and
// compares the collected lines exactly.
QStringList g_lines;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines << message;
}

using Category = const QLoggingCategory &(*)();

} // namespace

// Test data columns are stored as QVariant, so the function pointer type needs a metatype for
// addColumn() and QFETCH.
Q_DECLARE_METATYPE(Category)

class LogCategoriesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        g_lines.clear();
        // Filter rules hold for the whole process: without this, the rule a previous row ended
        // with would still let debug lines through.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(&collect);
    }

    void cleanup() { qInstallMessageHandler(nullptr); }

    void debugOnlyWhenAskedFor_data()
    {
        QTest::addColumn<Category>("category");
        QTest::newRow("quillon.app") << Category(&lcApp);
        QTest::newRow("quillon.desktop") << Category(&lcDesktop);
        QTest::newRow("quillon.lang") << Category(&lcLang);
        QTest::newRow("quillon.platform") << Category(&lcPlatform);
        QTest::newRow("quillon.store") << Category(&lcStore);
        QTest::newRow("quillon.updater") << Category(&lcUpdater);
    }

    void debugOnlyWhenAskedFor()
    {
        QFETCH(Category, category);
        qCDebug(category) << "debug line";
        QVERIFY2(g_lines.isEmpty(), qPrintable(g_lines.join(u'\n')));
        qCWarning(category) << "warning line";
        // The exact comparison also shows that the debug line above did not slip in beside the
        // warning.
        QCOMPARE(g_lines, QStringList{QStringLiteral("warning line")});

        g_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("quillon.*=true"));
        qCDebug(category) << "debug line";
        QCOMPARE(g_lines, QStringList{QStringLiteral("debug line")});
    }
};

QTEST_GUILESS_MAIN(LogCategoriesTest)
#include "LogCategoriesTest.moc"
