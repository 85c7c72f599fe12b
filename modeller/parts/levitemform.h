// Which of the ten kinds of item nodes the hierarchy tree shows under parts and models, kept
// in the registry, and the dialog that chooses them.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QListWidget;

// Per item kind (0 placement, 1 sensors, 2 routes, 3 attribute, 4 actions, 5 anchor, 6 inline,
// 7 linked files, 8 texture, 9 colour): -1 shown, 0 hidden.
inline std::array<int16_t, 10> LevItemVisible{};

class Lev_ItemSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit Lev_ItemSelectForm(QWidget* parent = nullptr);

    // Reads the ten switches from LevItemVisible0 to 9 of key Environment (0 when missing).
    static void GetLevViewItem();
    static void SetLevViewItem();
    // Shows the dialog modally, filled from the switches; 1 after OK, 0 after Cancel.
    static int16_t showModal();

    void moveEntries(int command);
    void OKCmd_Click();

    int16_t clickOKCmd = 0;

private:
    QListWidget* shown_;
    QListWidget* hidden_;
};
