// The palette folder dialog "パレット設定" that the strip's "その他設定" opens for the colour and
// parts palettes: the three lists of library folders (key Directories, ColorLibDir0 ...,
// TextureLibDir0 ..., PartsLibDir0 ...), edited and written at OK, after which the strip reloads.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;
class QStackedWidget;

class Pal_FileForm : public QDialog {
public:
    explicit Pal_FileForm(QWidget* parent = nullptr);
    // The list of the kind in front (0 colour, 1 texture, 2 parts).
    void selectKind(int kind);
    QListWidget* list(int kind) const { return lists_[kind]; }
    void AddCmd_Click();
    void UpdtCmd_Click();
    void DelCmd_Click();
    void OKCmd_Click();
    int16_t okResult() const { return okResult_; }

    // Runs instead of the modal loop while set (tests act on the dialog there).
    static inline std::function<void(Pal_FileForm*)> showHook;

private:
    QListWidget* current() const;
    void changed();
    QComboBox* combo_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QListWidget*, 3> lists_{};
    QPushButton* ok_ = nullptr;
    bool changed_ = false;
    int16_t okResult_ = 0;
};

// Shows the dialog on a kind (0 colour, 1 texture, 2 parts); 1 when closed with OK, else 0.
int16_t SetPaletteDir(int16_t kind);
