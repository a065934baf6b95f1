// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What an editor holds of a note being typed in, read by the store when it needs the text (a
// save, a search, a reload) rather than copied at every keystroke. Read on the main thread only.
class TypedText {
public:
    // The whole text.
    virtual QString text() const = 0;
    // The start of it that decides the title and preview (Note::headLength).
    virtual QString head() const = 0;
    // The text's search key (SearchKey::bytes), kept by the editor, so that a search looks at
    // the note typed in without copying or folding its text.
    virtual const QByteArray &searchKey() const = 0;

protected:
    ~TypedText() = default;
};
