// The updater's window: the update message, and on confirmation the extractor "decomp" of the
// current folder, started by its absolute path and waited for.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QPushButton;

class TForm1 : public QDialog {
public:
    // messageFile: the command line's argument, empty for "update.txt" of the current folder.
    explicit TForm1(const QString& messageFile, QWidget* parent = nullptr);

    void FormCreate();
    void Button1Click(); // run the update
    void Button2Click(); // stop without updating
    // Closing the window by its close box or Escape stops without updating, as Button2 does.
    void reject() override;

    // The extractor that Button1Click runs: "decomp" of the current folder.
    static QString extractorPath();
    // The extractor's exit code after Button1Click ran it, -1 when it could not be started.
    int extractorResult() const { return extractorResult_; }

    // Called once, when the updater is done: with 0 after a stop, the extractor's exit code after
    // it ran, and 1 when it could not be run (after its message). The program ends with it.
    void setEndHandler(std::function<void(int)> handler) { endHandler_ = std::move(handler); }
    // The code the updater ended with, -1 while it has not ended.
    int exitCode() const { return exitCode_; }

    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    int runExtractor();
    void end(int code);

    QString messageFile_;
    int extractorResult_ = -1;
    int exitCode_ = -1;
    bool running_ = false;
    std::function<void(int)> endHandler_;
};
