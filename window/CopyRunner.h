#pragma once

#include "engine/CopyRun.h"

class QWidget;

// How long a run goes on before its progress window shows; shorter runs show none.
constexpr int kProgressDelayMs = 500;

// Carries out one copy run for the window. The closing message is the caller's.
// The copies are made on a worker thread while the window keeps painting but takes no input;
// a run that outlasts progressDelayMs shows a modal progress window with a cancel button.
LastCopyResult runWithProgress(QWidget *parent, const CopyRequest &request, FileOperations &files,
                               int progressDelayMs = kProgressDelayMs);
