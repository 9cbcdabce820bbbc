#pragma once

#include "engine/CopyOutcome.h"
#include "engine/CopyRequest.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// How a file system that takes names for equal when they differ in case or in the way their
// letters are composed would see a name relative to the output folder.
QString foldedName(const QString &name);

// Fills the outcome's replaced and fellTogether counts and names from the copies that replaced
// earlier ones (`total` in all, `kept` the earliest of them by name): for each kept copy, the
// latest earlier name of the run that folds to the same. A name that repeats the earlier one
// letter for letter is the user's own doing and does not count as fallen together; a copy
// beyond the kept ones is not known to repeat its name, so it counts.
void findNamesFellTogether(const CopyRequest &request, QList<ReplacedCopy> kept, qint64 total,
                           CopyOutcome &outcome);
