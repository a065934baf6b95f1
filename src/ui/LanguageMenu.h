// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lang/AppLanguage.h"

#include <QToolButton>

class QAction;
class QActionGroup;
class QMenu;

// The footer's language control: a borderless button with a globe that names the language in
// effect, and a menu with the three choices (the current one checked) and a note that the
// system's own menus and dialogs follow only after a restart. Picking writes Lang::shared().
class LanguageMenu : public QToolButton {
    Q_OBJECT

public:
    explicit LanguageMenu(QWidget *parent = nullptr);

    // The menu's option for a language, for keyboard navigation and tests.
    QAction *actionFor(AppLanguage language) const;

private:
    void retranslate();

    QMenu *m_menu;
    QAction *m_section;
    QActionGroup *m_group;
    QAction *m_note;
};
