// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lang/Format.h"

#include <QString>
#include <QVariant>

// Lookups keyed by the Vietnamese text: the text in the current interface language.
QString L(const QString &key);
QString formatTranslated(const QString &key, const QVariantList &arguments);

// The translated format string filled with the arguments (%@, %d, positional %1$@ …).
template <typename... Args> QString L(const QString &key, const Args &...arguments)
{
    return formatTranslated(key, QVariantList{QVariant::fromValue(arguments)...});
}

// A text for a count: the entry key + "#one" when n is 1 and the table has it, otherwise L(key, n).
QString LN(const QString &key, qint64 n);
