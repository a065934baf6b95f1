// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/GlobalHotKey.h"

#include <QString>
#include <Qt>

#include <memory>

// Registers key + modifiers with the backend the session offers: a grab on X11, elsewhere the
// desktop portal's global shortcuts when the desktop has them. A Failed instance, heldElsewhere(),
// when another X11 client holds the combination; nothing when the system offers neither or the
// key cannot be bound at all; the id is used up anyway. A portal
// binds asynchronously and may still refuse later: the instance then stays silent. `name` and
// `description` tell the desktop what the shortcut is for (the portal shows them).
[[nodiscard]] std::unique_ptr<GlobalHotKey> createHotKey(Qt::Key key,
                                                         Qt::KeyboardModifiers modifiers,
                                                         const QString &name = {},
                                                         const QString &description = {});
