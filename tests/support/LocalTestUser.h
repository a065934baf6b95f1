// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

#include <optional>
#include <pwd.h>
#include <unistd.h>

// A second local user for tests that need one: made with useradd when missing (only root can)
// and removed again at the end only when this object made it.
class LocalTestUser {
public:
    // Failure is not thrown: m_why gets the reason and m_uid stays empty, so callers check
    // available() before using the ids. A user who already exists is taken as found, with m_made
    // left false, which keeps the destructor from deleting it.
    explicit LocalTestUser(const QString &name)
        : m_name(name)
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("needs root to make a second user");
            return;
        }
        if (!lookUp()) {
            const int made =
                QProcess::execute(QStringLiteral("useradd"),
                                  {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                   QStringLiteral("--user-group"), QStringLiteral("--shell"),
                                   QStringLiteral("/usr/sbin/nologin"), m_name});
            // execute() returns the exit code, or a negative value when useradd could not start or
            // crashed.
            m_made = made == 0;
            // If useradd returned 0 but the lookup still fails, m_made stays true and the
            // destructor removes the account.
            if (!m_made || !lookUp())
                m_why = QStringLiteral("useradd %1 failed (%2)").arg(m_name).arg(made);
        }
    }
    ~LocalTestUser()
    {
        if (m_made)
            QProcess::execute(QStringLiteral("userdel"), {m_name});
    }
    LocalTestUser(const LocalTestUser &) = delete;
    LocalTestUser &operator=(const LocalTestUser &) = delete;

    bool available() const { return m_uid.has_value(); }
    QString whyNot() const { return m_why; }
    // Needs available() to be true, as reading an empty optional is undefined.
    uid_t uid() const { return *m_uid; }
    gid_t gid() const { return m_gid; }

private:
    bool lookUp()
    {
        const QByteArray name = m_name.toLocal8Bit();
        // The entry lives in static storage that later lookups may overwrite, so the ids are
        // copied at once.
        if (const struct passwd *entry = ::getpwnam(name.constData())) {
            m_uid = entry->pw_uid;
            m_gid = entry->pw_gid;
        }
        return m_uid.has_value();
    }

    QString m_name;
    std::optional<uid_t> m_uid;
    gid_t m_gid = 0;
    bool m_made = false;
    QString m_why;
};
