// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>

namespace {
// Builds a throwaway home tree and points the process environment at it, once, from the
// constructor of a single shared object. Later path queries are computed from the same temporary
// folder, which is removed with that object unless it was asked to be kept.
void setEnv(const char *name, const QString &value)
{
    qputenv(name, QFile::encodeName(value));
}
} // namespace

TestEnvironment::TestEnvironment()
    : m_dir(QDir::tempPath() + QStringLiteral("/quillon-test-XXXXXX"))
{
    // qFatal ends the program, so no test goes on with the real home still in place.
    if (!m_dir.isValid())
        qFatal("cannot create the temporary test folder");
    // For looking at what a failed run left behind.
    if (qEnvironmentVariableIsSet("QUILLON_KEEP_TEST_FOLDER")) {
        m_dir.setAutoRemove(false);
        qInfo("test folder kept: %s", qPrintable(m_dir.path()));
    }
    QDir root(m_dir.path());
    for (const char *sub :
         {"home", "home/.config", "home/.local/share", "home/.cache", "runtime", "tmp"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG rules want the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", home());
    setEnv("XDG_CONFIG_HOME", configHome());
    setEnv("XDG_DATA_HOME", dataHome());
    setEnv("XDG_CACHE_HOME", root.filePath(QStringLiteral("home/.cache")));
    setEnv("XDG_STATE_HOME", root.filePath(QStringLiteral("home/.local/state")));
    setEnv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")));
    // Set after m_dir was created, so the root itself lies in the temporary folder that was in
    // force before.
    setEnv("TMPDIR", root.filePath(QStringLiteral("tmp")));
    // The app opens its popup by itself at a user's very first start; the tests start it as a
    // user who has seen that already, unless a test clears the key.
    root.mkpath(QStringLiteral("home/.config/Quillon"));
    QFile settings(root.filePath(QStringLiteral("home/.config/Quillon/Quillon.conf")));
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write("[General]\nfirstStartOpened=true\n") < 0)
        qFatal("cannot write the test settings");
    settings.close();
    // Without these the search falls back to the standard system folders instead of ones the
    // desktop session added.
    qunsetenv("XDG_CONFIG_DIRS");
    qunsetenv("XDG_DATA_DIRS");
}

TestEnvironment::~TestEnvironment() = default;

TestEnvironment &TestEnvironment::instance()
{
    // Built on the first call and destroyed after main() returns, so the folder outlives an
    // application object local to main().
    static TestEnvironment environment;
    return environment;
}

QString TestEnvironment::home() const
{
    return m_dir.filePath(QStringLiteral("home"));
}

QString TestEnvironment::configHome() const
{
    return m_dir.filePath(QStringLiteral("home/.config"));
}

QString TestEnvironment::dataHome() const
{
    return m_dir.filePath(QStringLiteral("home/.local/share"));
}

QString TestEnvironment::makeFolder(const QString &name) const
{
    QString path = QDir(home()).filePath(name);
    // Clears what an earlier case left under the same name, so a repeated name gives an empty
    // folder again.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}
