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
// earlier ones of the run, as the tally heard of them: for each, the latest earlier name of the
// run, of a copy that was made, that folds to the same. A name that repeats that one letter for
// letter is the user's own doing and does not count as fallen together, however often it comes.
void findNamesFellTogether(const CopyRequest &request, const CopyTally &tally,
                           CopyOutcome &outcome);
