// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Points HOME, the XDG folders, XDG_RUNTIME_DIR and TMPDIR into one temporary folder, so that a
// test never reads or writes the real home, settings or trash. Must be set up before the
// application object exists (see QUILLON_TEST_MAIN).
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    static TestEnvironment &instance();

    QString root() const { return m_dir.path(); }
    QString home() const;
    QString configHome() const;
    QString dataHome() const;

    // A fresh, empty folder below the home folder, for one test case.
    QString makeFolder(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// Like QTEST_GUILESS_MAIN / QTEST_MAIN, with the environment redirected first.
#define QUILLON_TEST_MAIN_WITH(AppClass, TestClass)                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment::instance();                                                               \
        AppClass app(argc, argv);                                                                  \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define QUILLON_TEST_MAIN(TestClass) QUILLON_TEST_MAIN_WITH(QCoreApplication, TestClass)
