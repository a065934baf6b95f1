// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Names that fit the file system: its longest name is counted in bytes, so a name made longer
// (by a marker, a number) is shortened in its first part, and never inside a character.
namespace FileNameFit {

// The longest file name the file system holding folder takes, in bytes; NAME_MAX when that
// cannot be asked (a folder not made yet).
qsizetype maxNameBytes(const QByteArray &folder);

// The longest start of text of at most limit bytes that ends between two UTF-8 characters.
// A byte that begins no valid character counts as one character.
QByteArray cutAtCharacter(const QByteArray &text, qsizetype limit);

// head + tail, head cut at a character so that the whole takes at most limit bytes (head
// becomes empty rather than tail being cut).
QByteArray fit(const QByteArray &head, const QByteArray &tail, qsizetype limit);

} // namespace FileNameFit
