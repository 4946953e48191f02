#pragma once
// What the editor remembers between runs (window places, zoom, the last export type), in one
// store for every window.

#include <QSettings>

namespace tilewerk {

inline QSettings Settings() { return QSettings(QStringLiteral("Tilewerk"), QStringLiteral("Tilewerk")); }

}  // namespace tilewerk
