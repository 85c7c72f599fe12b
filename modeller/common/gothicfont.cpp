/*
 * Builds two Japanese gothic fonts from ordered family lists, in which Qt prefers the earlier
 * names and falls back to the later ones.
 */
#include "gothicfont.h"

#include <QStringList>

namespace {

QFont faceOf(const QStringList& families, double points) {
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(false);
    return font;
}

} // namespace

QFont gothicFont(double points) {
    return faceOf({QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                   QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("sans-serif")},
                  points);
}

QFont proportionalGothicFont(double points) {
    // The fixed-pitch IPAGothic stands in before the Noto face when IPAPGothic is absent.
    return faceOf({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")},
                  points);
}
