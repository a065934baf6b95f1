#include "TestEnvironment.h"
#include "store/AccentFolding.h"

class AccentFoldingTest : public QObject {
    Q_OBJECT

private slots:
    void folds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("đ both cases") << "Đường đi" << "Duong di";
    }

    void folds()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(AccentFolding::withoutVietnameseAccents(text), folded);
    }
};

QUILLON_TEST_MAIN(AccentFoldingTest)
#include "AccentFoldingTest.moc"
