// The file search paths (engine list 1, key Directories SearchPathNum and SearchPath0 ...) and
// the three palette folder lists (ColorLibDir0 ..., TextureLibDir0 ..., PartsLibDir0 ..., ten
// at most): the two pages of the general settings that edit them. Folders are kept exactly as
// chosen: Linux paths are case-sensitive.
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

class QComboBox;
class QListWidget;
class QPushButton;
class QStackedWidget;

constexpr int kPaletteFolderMax = 10;

// The value name stem of a palette kind: 0 colour, 1 texture, 2 parts.
const char* paletteDirStem(int kind);
// The user root's folders of a kind, values 0 to 9 until the first that cannot be read.
QStringList readPaletteFolders(int kind);
// Values 0 to 9 of the kind: the entries, then deletions of the rest; a kind stops at the
// first write or delete that fails.
void writePaletteFolders(int kind, const QStringList& folders);
// A user root without value 0 of the kind takes the machine root's value 0.
void copyMachinePaletteFolder(int kind);

// Page "パス": edits engine list 1 at once; Cancel rebuilds it from the registry.
class SearchPathPage : public QWidget {
public:
    explicit SearchPathPage(QWidget* parent);
    void Env_LoadSearchPath();
    void Env_UpdateSearchPath();
    // The page comes to the front: nothing selected, the buttons but "追加..." disabled.
    void cameToFront();

private:
    void command(int index);
    void updateButtons();
    QListWidget* list_ = nullptr;
    std::array<QPushButton*, 5> buttons_{};
    int count_ = 0;
};

// Page "パレット": the three lists, written at OK.
class PalettePathPage : public QWidget {
public:
    explicit PalettePathPage(QWidget* parent);
    void Env_LoadPalPath();
    void Env_UpdatePalPath();

private:
    void command(int index);
    void updateButtons();
    QListWidget* current() const;
    QComboBox* combo_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QListWidget*, 3> lists_{};
    std::array<QPushButton*, 5> buttons_{};
};
