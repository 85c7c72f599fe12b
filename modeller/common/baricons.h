// The two picture lists of the main window, `BarIcon`(0) for the standard toolbar mode and
// `BarIcon`(1) for the extended one: every toolbar, ribbon, status and walk-bar picture under its
// text key, loaded from the picture folders of the program ("bitmap/" and "bitmap/ex/").
#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

class BarIconList {
public:
    // The keys of list 0 or 1 in list order; list 1 has a few entries without a key (empty).
    static const QStringList& keysOf(int list);

    // Reads one picture per key from the folder ("<key>.png"); false when any is missing.
    bool load(const QString& folder, int list);

    bool hasKey(const QString& key) const { return pictures_.contains(key); }
    // The picture of a key, or a null pixmap for a key that the list does not hold.
    QPixmap picture(const QString& key) const { return pictures_.value(key); }
    // The position of a key in the list, or -1.
    int indexOf(const QString& key) const { return keysOf(list_).indexOf(key); }
    int count() const { return int(keysOf(list_).size()); }

private:
    int list_ = 0;
    QHash<QString, QPixmap> pictures_;
};

// The list of a toolbar mode (0 standard, 1 extended); other values give list 0.
BarIconList& BarIcon(int list);

// Loads both lists from the program folder (with its trailing separator); false when a picture
// is missing.
bool loadBarIcons(const QString& programDir);
