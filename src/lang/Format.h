// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantList>

// printf-style formatting of translated texts: %@ (text), %d, %ld, %lld (whole numbers), %% and
// positional forms such as %1$@ or %2$d. Arguments are inserted as they are and never scanned for
// further directives, so a note title holding "%@" is shown as written. An unknown directive is
// copied literally; a directive without an argument becomes empty.
QString formatString(const QString &format, const QVariantList &arguments);
