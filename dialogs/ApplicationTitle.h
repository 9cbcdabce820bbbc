#pragma once

#include <QString>

// The caption of every message box that gives none of its own, and of the progress window.
inline const QString kApplicationTitle = QStringLiteral("Кловикс");
