#pragma once

#include <Qt>
#include <QtGlobal>

#include <functional>

// The platform side of GlobalHotKey. The X11 implementation grabs keys on the root window;
// without an X11 connection every grab is refused.
namespace HotKeyBackend {

// Installs the process-wide filter that reports each press of a grabbed combination by its id.
// onPress is called from the event dispatch; it must only post work.
void install(std::function<void(quint32 id)> onPress);

// Grabs the combination for id. False when the system refuses it; nothing stays grabbed then.
bool grab(quint32 id, Qt::Key key, Qt::KeyboardModifiers modifiers);
void ungrab(quint32 id);

} // namespace HotKeyBackend
