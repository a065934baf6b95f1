// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The hidden temporary files of saves that never finished (the process was killed between the
// write and the publish). Left alone they pile up, and a sync client carries them to every other
// machine.
namespace StaleTemporaryFiles {

// Removes from folder the regular files named .quillon-*.tmp that were last written more than a
// day ago. A younger one may be another instance's save under way; links, folders and every
// other name are never touched. Returns how many were removed.
int sweep(const QString &folder);

} // namespace StaleTemporaryFiles
