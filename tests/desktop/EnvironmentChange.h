// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <map>
#include <optional>

// Sets environment variables (a null value unsets) for one test case and restores them after.
class EnvironmentChange {
public:
    explicit EnvironmentChange(const std::map<const char *, QString> &values)
    {
        for (const auto &[name, value] : values) {
            // The old value is saved before the new one is set; the other way round, the
            // destructor would restore the change itself.
            m_saved.emplace(name, qEnvironmentVariableIsSet(name)
                                      ? std::optional<QByteArray>(qgetenv(name))
                                      : std::nullopt);
            set(name, value.isNull() ? std::nullopt : std::optional(QFile::encodeName(value)));
        }
    }
    ~EnvironmentChange()
    {
        for (const auto &[name, value] : m_saved)
            set(name, value);
    }

private:
    static void set(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // The key is the caller's pointer, not a copy of the text, so a name must outlive this object,
    // as a string literal does. nullopt marks a variable that was unset, which is not the same as
    // one set to empty.
    std::map<const char *, std::optional<QByteArray>> m_saved;
};
