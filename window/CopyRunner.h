#pragma once

#include "CopyRun.h"

class QWidget;

// Carries out one copy run for the window. The closing message is the caller's.
LastCopyResult runWithProgress(QWidget *parent, const CopyRequest &request, FileOperations &files);
