// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into an orderly QCoreApplication::quit(), so that the usual
// shutdown path (aboutToQuit) writes pending edits. Call once, after the application exists.
namespace UnixSignals {

void quitOnTermination();

} // namespace UnixSignals
