// The stored arrangements of the standard toolbar: the editing layout "Toolbar" and the walk
// layout "Toolbar2", each the binary value "True" of 32-bit little-endian entries, -1 for a
// separator and 99 + the button's place in the full list (100 "Init" to 208).
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The version the stored layouts are valid for.
inline constexpr const char* kToolbarLayoutVersion = "1.10";

// The entries of a stored value; none when it is damaged (a length that is not a multiple of 4,
// an entry neither -1 nor 100 to 208, a button twice).
std::optional<std::vector<int32_t>> parseToolbarLayout(const QByteArray& bytes);
QByteArray toolbarLayoutBytes(const std::vector<int32_t>& layout);

// The value "True" of the subkey, as stored; none when missing or not binary.
std::optional<QByteArray> readToolbarValue(const char* subKey);
void writeToolbarValue(const char* subKey, const std::vector<int32_t>& layout);

class QListWidget;

// The customise dialog: the buttons on offer (with the separator) beside the shown ones in
// their order; buttons are added, removed and moved; the descriptions name them.
class ToolbarCustomizeForm : public QDialog {
    Q_OBJECT
public:
    // buttons: every button's layout entry with its description, in the list's order.
    ToolbarCustomizeForm(const std::vector<int32_t>& layout,
                         const std::vector<std::pair<int32_t, QString>>& buttons,
                         QWidget* parent = nullptr);
    std::vector<int32_t> layout() const;
    QListWidget* available() const { return available_; }
    QListWidget* shown() const { return shown_; }
    // The selected entry on offer goes in before the selected shown one (at the end without).
    void addSelected();
    void removeSelected();
    void moveSelected(int step);

private:
    void addEntry(QListWidget* list, int32_t entry, int row = -1);
    std::vector<std::pair<int32_t, QString>> buttons_;
    QListWidget* available_;
    QListWidget* shown_;
};

// The layouts restored at start by the version rule: another version than 1.10 resets both;
// a missing subkey gets the engine's default; the editing layout goes into the toolbar.
void Qvb_RestoreToolbars();
// The customise dialog; an accepted arrangement is shown and stored as the editing layout.
void Qvb_CustomizeToolbar();
// The walk layout into the standard toolbar.
void Qvb_LoadWalkToolbar();
// Shows or hides the editing interface (menus, File entries, Environment entries) and puts the
// editing or the walk layout into the toolbar.
void Qvb_ShowEditingUi(bool show);
