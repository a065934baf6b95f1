// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/Lang.h"

#include "lang/Log.h"
#include "lang/Translate.h"
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>

// Keeps the effective interface language with its table of texts and answers the lookups behind L
// and LN. A choice, read from the settings or passed to setChoice, goes through reload, which
// derives the code, reads the strings file, swaps both in under m_lock and updates the language
// setting used at the next start. Vietnamese texts are the keys themselves, so that language needs
// no table and a failed lookup returns the key.
const QString Lang::choiceKey = QStringLiteral("TovLanguage");
const QString Lang::appleLanguagesKey = QStringLiteral("AppleLanguages");

namespace {

QSettings userSettings()
{
    return QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
}

// An accented letter can be one code point or a base letter with combining marks. Table keys and
// looked-up keys both pass through here, so the two spellings match.
QString canonical(const QString &key)
{
    return key.normalized(QString::NormalizationForm_C);
}

} // namespace

LangSources LangSources::system()
{
    return {[] { return QLocale::system().uiLanguages(); }, Bundle::dataFolder()};
}

Lang::Lang(LangSources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    const QString stored = userSettings().value(choiceKey).toString();
    // A missing or unknown stored value counts as System.
    m_choice = AppLanguages::fromRawValue(stored).value_or(AppLanguage::System);
    // Construction also writes to the settings, because reload sets or removes appleLanguagesKey.
    reload();
}

Lang &Lang::shared()
{
    // A function-local static is created exactly once, whichever thread asks first.
    static Lang *instance = [] {
        auto *lang = new Lang(LangSources::system());
        // The first caller may be a worker thread; moving the object makes the application's
        // thread its home, where queued calls to it are delivered.
        if (QCoreApplication *app = QCoreApplication::instance())
            lang->moveToThread(app->thread());
        return lang;
    }();
    return *instance;
}

void Lang::setChoice(AppLanguage choice)
{
    m_choice = choice;
    userSettings().setValue(choiceKey, AppLanguages::rawValue(choice));
    reload();
    // Emitted after reload, so listeners that fetch texts again get the new language.
    emit choiceChanged();
}

QString Lang::systemCode(const QStringList &preferredLanguages)
{
    const QString first =
        preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    // Only the first preference counts: "vi-VN" gives "vi", while "fr-FR" followed by "vi-VN"
    // gives "en". An empty list gives "en" as well.
    return first.startsWith(QLatin1String("vi")) ? QStringLiteral("vi") : QStringLiteral("en");
}

QString Lang::systemCode() const
{
    return systemCode(m_sources.preferredLanguages ? m_sources.preferredLanguages()
                                                   : QStringList());
}

void Lang::reload()
{
    const QString newCode =
        m_choice == AppLanguage::System ? systemCode() : AppLanguages::rawValue(m_choice);
    StringsFile::Table newTable;
    if (newCode != QLatin1String("vi")) {
        const QString path =
            Bundle::resourcePath(QStringLiteral("Localizable"), QStringLiteral("strings"), newCode,
                                 m_sources.resourceFolder);
        // Without a table every text shows in Vietnamese, which is still usable: nothing to
        // tell the user, but a broken installation should show in the log.
        if (path.isEmpty()) {
            qCWarning(lcLang) << "no strings table for" << newCode << "in"
                              << m_sources.resourceFolder;
        } else if (const std::optional<StringsFile::Table> read = StringsFile::read(path)) {
            for (auto it = read->cbegin(); it != read->cend(); ++it)
                newTable.insert(canonical(it.key()), it.value());
        } else {
            qCWarning(lcLang) << "strings table unreadable or malformed:" << path;
        }
    }
    {
        // The file was read into a local table beforehand, so lookups on other threads wait only
        // for this swap.
        QMutexLocker locker(&m_lock);
        m_code = newCode;
        m_table = std::move(newTable);
    }
    QSettings settings = userSettings();
    if (m_choice == AppLanguage::System)
        settings.remove(appleLanguagesKey);
    else
        settings.setValue(appleLanguagesKey, QStringList{newCode});
}

QString Lang::code() const
{
    QMutexLocker locker(&m_lock);
    return m_code;
}

QLocale Lang::locale() const
{
    return QLocale(code() == QLatin1String("vi") ? QStringLiteral("vi_VN")
                                                 : QStringLiteral("en_US"));
}

std::optional<QString> Lang::tableEntry(const QString &key) const
{
    const QString wanted = canonical(key);
    QMutexLocker locker(&m_lock);
    const auto it = m_table.constFind(wanted);
    if (it == m_table.cend())
        return std::nullopt;
    // The text is copied while the lock is still held, since reload may replace the table right
    // afterwards.
    return *it;
}

QString Lang::translate(const QString &key) const
{
    return tableEntry(key).value_or(key);
}

QString L(const QString &key)
{
    return Lang::shared().translate(key);
}

QString formatTranslated(const QString &key, const QVariantList &arguments)
{
    return formatString(Lang::shared().translate(key), arguments);
}

QString LN(const QString &key, qint64 n)
{
    if (n == 1) {
        // A singular text sits under the key with "#one" added. Without that entry, as with the
        // empty Vietnamese table, the general text is used for 1 too.
        if (const std::optional<QString> one =
                Lang::shared().tableEntry(key + QStringLiteral("#one")))
            return formatString(*one, {QVariant(n)});
    }
    return L(key, n);
}
