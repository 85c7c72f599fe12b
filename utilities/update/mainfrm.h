// The updater's window: the update message, and on confirmation the extractor "decomp" of the
// current folder, started by its absolute path and waited for.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class TForm1 : public QDialog {
public:
    // messageFile: the command line's argument, empty for "update.txt" of the current folder.
    explicit TForm1(const QString& messageFile, QWidget* parent = nullptr);

    void FormCreate();
    void Button1Click(); // run the update
    void Button2Click(); // stop without updating

    // The extractor that Button1Click runs: "decomp" of the current folder.
    static QString extractorPath();
    // The extractor's exit code after Button1Click ran it, -1 when it could not be started.
    int extractorResult() const { return extractorResult_; }

    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    QString messageFile_;
    int extractorResult_ = -1;
};
