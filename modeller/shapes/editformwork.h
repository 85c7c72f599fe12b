// What the sources of the profile editor share: its title, the largest number of divisions and
// the conversions of points to PointD.
#pragma once

#include "profilegeometry.h"

#include <QPointF>
#include <QString>

namespace editwork {

constexpr int kMaxDivisions = 2000;

inline const QString kEditTitle = QStringLiteral("断面編集");

inline PointD pd(ProfilePoint p) {
    return {p.x, p.y};
}
inline PointD pd(QPointF p) {
    return {p.x(), p.y()};
}

} // namespace editwork
