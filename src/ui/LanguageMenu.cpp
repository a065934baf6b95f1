// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LanguageMenu.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "ui/Icons.h"

#include <QActionGroup>
#include <QMenu>

// Shows a tool button whose menu has one checkable option per language, each keeping the
// language's raw value as its data. The constructor creates the entries without text and leaves
// the wording to retranslate(), which also runs whenever the shared Lang reports a new choice.
// Picking an option only sets the choice there; the button's text and the check marks follow from
// that signal.
LanguageMenu::LanguageMenu(QWidget *parent)
    : QToolButton(parent)
    , m_menu(new QMenu(this))
    , m_group(new QActionGroup(this))
{
    Icons::follow(this, Icons::globe);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMenu(m_menu);

    m_section = m_menu->addSection(QString());
    m_group->setExclusive(true);
    for (AppLanguage language : AppLanguages::allCases) {
        QAction *action = m_menu->addAction(QString());
        action->setCheckable(true);
        action->setData(AppLanguages::rawValue(language));
        m_group->addAction(action);
        // triggered, unlike toggled, is not sent by setChecked(), so the marks set in
        // retranslate() do not write the choice again.
        connect(action, &QAction::triggered, this,
                [language] { Lang::shared().setChoice(language); });
    }
    m_menu->addSeparator();
    m_note = m_menu->addAction(QString());
    m_note->setEnabled(false);

    connect(&Lang::shared(), &Lang::choiceChanged, this, &LanguageMenu::retranslate);
    // Comes last, as it writes to the section, the options and the note.
    retranslate();
}

// Null for a language without an option. retranslate() relies on the constructor having added one
// for each of allCases.
QAction *LanguageMenu::actionFor(AppLanguage language) const
{
    const QString raw = AppLanguages::rawValue(language);
    for (QAction *action : m_group->actions()) {
        if (action->data().toString() == raw)
            return action;
    }
    return nullptr;
}

void LanguageMenu::retranslate()
{
    Lang &lang = Lang::shared();
    // Names the language in effect, not the choice: "system" on a Vietnamese desktop reads
    // "Tiếng Việt".
    setText(lang.code() == QLatin1String("vi") ? QStringLiteral("Tiếng Việt")
                                               : QStringLiteral("English"));
    setToolTip(L(QStringLiteral("Ngôn ngữ")));
    setAccessibleName(L(QStringLiteral("Ngôn ngữ")));
    setAccessibleDescription(text());
    m_section->setText(L(QStringLiteral("Ngôn ngữ")));
    for (AppLanguage language : AppLanguages::allCases) {
        QAction *action = actionFor(language);
        action->setText(AppLanguages::title(language));
        // The mark follows the choice, so it can stand at "system" while the button names a
        // language.
        action->setChecked(language == lang.choice());
    }
    m_note->setText(
        L(QStringLiteral("Menu và hộp thoại của hệ thống đổi ngôn ngữ sau khi mở lại app.")));
}
