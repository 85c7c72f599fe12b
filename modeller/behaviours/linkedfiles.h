// The linked files of a part, "リンクファイルの設定": documents and programs kept as the object
// entries of the attribute of the part's model, in list order. "確認" and a double click open
// one through the shared safe opener; OK writes the list, Cancel nothing.
#pragma once

#include <QDialog>
#include <cstdint>

class QListWidget;

class Run_ObjectRelSetFormDialog : public QDialog {
    Q_OBJECT
public:
    // Gives a part without model an empty model (it stays also after Cancel).
    explicit Run_ObjectRelSetFormDialog(int32_t part, QWidget* parent = nullptr);

    // Fills the list with the attribute's entries, each trimmed.
    void Mdl_ObjectFrmSet();
    // Appends the path unless a listed entry is the same (both trimmed); false when it was not.
    bool addPath(const QString& path);
    void AddCommand_Click();
    void DelCommand_Click();
    void CheckCommand_Click();
    void OKCommand_Click();

    QListWidget* list() const { return list_; }
    int32_t model() const { return model_; }

private:
    int32_t part_;
    int32_t model_ = -1;
    int32_t attribute_ = -1;
    int32_t countAtOpening_ = 0;
    QListWidget* list_ = nullptr;
};
