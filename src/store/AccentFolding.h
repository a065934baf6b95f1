// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Folding used by search: Vietnamese diacritics removed, letter case kept.
namespace AccentFolding {

// đ/Đ become d/D, then every character is decomposed canonically (NFD), its combining marks are
// dropped and the rest is recomposed (NFC). Nothing else changes.
QString withoutVietnameseAccents(const QString &text);

// withoutVietnameseAccents, then lower-cased with the locale-independent default case mapping:
// the form that search compares.
QString searchKey(const QString &text);

} // namespace AccentFolding
