// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/GlobalHotKey.h"

#include <memory>

// A global hot key grabbed on the X11 root window, in every NumLock/CapsLock variant.
class X11HotKey final : public GlobalHotKey {
    Q_OBJECT

public:
    // Nothing when there is no X11 display or the key has no X11 key code. When another client
    // holds the combination, a Failed instance that is heldElsewhere() (and nothing of the
    // combination stays grabbed).
    [[nodiscard]] static std::unique_ptr<X11HotKey> create(Qt::Key key,
                                                           Qt::KeyboardModifiers modifiers);
    ~X11HotKey() override;

private:
    enum class Outcome { Grabbed, HeldElsewhere, Impossible };

    X11HotKey() = default;
    [[nodiscard]] Outcome grab(Qt::Key key, Qt::KeyboardModifiers modifiers);
};
