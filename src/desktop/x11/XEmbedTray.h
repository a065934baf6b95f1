// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The XEmbed system tray of X11: a window that owns the _NET_SYSTEM_TRAY_S<screen> selection.
namespace XEmbedTray {

// The window that owns the tray selection of Qt's screen now; 0 for none and off X11.
quint32 owner();

} // namespace XEmbedTray
