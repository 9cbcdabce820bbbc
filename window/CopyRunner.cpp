#include "CopyRunner.h"

LastCopyResult runWithProgress(QWidget *parent, const CopyRequest &request, FileOperations &files)
{
    Q_UNUSED(parent)
    return performCopies(request, files);
}
