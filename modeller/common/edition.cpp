#include "edition.h"

#ifndef QV_EDITION
#error "QV_EDITION (1 or 2) selects the edition of the modeller"
#endif

namespace {

constexpr Edition kEditions[2] = {
    {1, 7019, "quorvel", "Tolvane PRO", "Tolvane PRO", "Tolvane PRO", ".qzm", "パーツ(*.qzm) (&M)",
     ":/pictures/quorvel-splash.png", ":/pictures/quorvel.png", true, true, false},
    // The second edition's boxes name the product as everywhere else; only its welcome has
    // always run the name together.
    {2, 7115, "marlowx", "Marlowen PRO", "Marlowen PRO", "MarlowenPRO", ".hsd",
     "データ(*.hsd) (&M)", "pictures/marlowx-splash.png", "pictures/marlowx.png", false, false,
     true},
};

} // namespace

const Edition& editionOf(int id) {
    return kEditions[id == 2 ? 1 : 0];
}

const Edition& currentEdition() {
    return editionOf(QV_EDITION);
}
