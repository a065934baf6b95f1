// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class QInputMethodEvent;

// The search field. Its query is the committed text with the word an input method is still
// composing (the pre-edit) in place at the cursor, so that "ddoanj" typed through a Telex input
// method narrows the list letter by letter instead of only when the word is committed.
class SearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit SearchField(QWidget *parent = nullptr);

    const QString &query() const { return m_query; }
    // Empties the field, ending a composition too: clear() alone leaves the word being composed
    // in an empty field, where no text change announces it.
    void clearSearch();

signals:
    void queryChanged(const QString &query);

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void textChangedOutsideComposition();
    void publish();

    QString m_query;
    QString m_preedit;
    int m_preeditAt = 0;
    // Inside an input-method event: its commit changes the text before its pre-edit is known, so
    // the query waits for the whole event rather than flash the text without the word.
    bool m_composing = false;
};
