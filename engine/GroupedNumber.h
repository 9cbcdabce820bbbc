#pragma once

#include <QString>
#include <QtGlobal>

// A number as Russian text sets it: groups of three digits parted by a no-break space from five
// digits up ("1000", "30 000").
QString groupedNumber(qint64 n);
