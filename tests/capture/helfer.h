#pragma once
// Small helpers of the capture station's tests.
#include "capture/zeitspeicher.h"
#include "tests/common/testutil.h"

#include <QDate>
#include <QString>

namespace testhelfer {

// A moment as the station keeps it (days since 30 December 1899).
inline erfassung::DatumZeit dz(int y, int mo, int d, int h, int mi, int s, int ms) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) +
           static_cast<double>(((h * 60 + mi) * 60 + s) * 1000 + ms) / 86400000.0;
}

} // namespace testhelfer
