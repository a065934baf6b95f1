// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lang/AppLanguage.h"
#include "lang/StringsFile.h"

#include <QLocale>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// Where Lang reads from. The defaults are the user's UI languages, the application's data folder
// and its user settings; tests swap the first two.
struct LangSources {
    // The user's preferred interface languages, most preferred first (BCP 47 tags).
    std::function<QStringList()> preferredLanguages;
    // The folder that holds <code>.lproj/Localizable.strings.
    QString resourceFolder;

    static LangSources system();
};

// The interface language: the user's choice, the effective code ("vi" or "en") and the table of
// English texts keyed by the Vietnamese ones. `code`, `locale`, `translate` and `tableEntry` may
// be used from any thread; `choice` is assigned on the main thread only.
class Lang : public QObject {
    Q_OBJECT

public:
    explicit Lang(LangSources sources, QObject *parent = nullptr);

    // The process-wide instance, created on first use from any thread.
    static Lang &shared();

    AppLanguage choice() const { return m_choice; }
    // Stores the choice, reloads the table (also for an unchanged value), then emits choiceChanged.
    void setChoice(AppLanguage choice);

    QString code() const;
    QLocale locale() const;

    QString translate(const QString &key) const;
    // No value when the table has no entry for the key.
    [[nodiscard]] std::optional<QString> tableEntry(const QString &key) const;

    // The settings keys, exactly as stored.
    static const QString choiceKey;
    static const QString appleLanguagesKey;

signals:
    void choiceChanged();

private:
    // "vi" when the most preferred system language is Vietnamese, otherwise "en".
    QString systemCode() const;
    static QString systemCode(const QStringList &preferredLanguages);
    void reload();

    LangSources m_sources;
    AppLanguage m_choice = AppLanguage::System;
    mutable QMutex m_lock; // guards m_code and m_table
    QString m_code = QStringLiteral("vi");
    StringsFile::Table m_table;
};
