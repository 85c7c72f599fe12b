// The propagation route dialog "動作伝播ルートの設定": the parts whose actions start with the
// selected part's own, in order. Nothing reaches the engine before OK, which writes the route
// in list order; a part already listed, the part itself and a part from which the edited part
// can be reached by the stored routes are refused.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QListWidget;
class QPushButton;

// The list line of a route entry: the index right-aligned in four characters (a five-digit
// index loses its first digit), " | " and the part's name.
QString routeLine(int32_t part, const QString& name);

class RouteDialog : public QDialog {
    Q_OBJECT
public:
    explicit RouteDialog(int32_t part, QWidget* parent = nullptr);

    // Appends the candidate as "追加..." does after the picker: false (with its message) for a
    // duplicate or a loop.
    bool addCandidate(int32_t candidate);
    void AddCommand_Click();
    void DelCommand_Click();
    void ClearCommand_Click();
    void OKCommand_Click();

    const std::vector<int32_t>& route() const { return route_; }

private:
    void updateButtons();

    int32_t part_;
    std::vector<int32_t> route_;
    QListWidget* routeList_ = nullptr;
    QPushButton* delCommand_ = nullptr;
    QPushButton* clearCommand_ = nullptr;
};
