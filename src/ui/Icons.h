#pragma once

#include <QIcon>

// The few symbols of the interface: the desktop theme's icon where it has one, else the bundled
// SVG, so the app looks native where it can and complete everywhere.
namespace Icons {

QIcon newNote();
QIcon globe();
QIcon folder();
QIcon trash();
QIcon note();
QIcon download();

// The bundled picture alone, ignoring the theme (for a fixed look, e.g. in renderings).
QIcon bundled(const QString &name);

} // namespace Icons
