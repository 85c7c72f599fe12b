// The application table "ファイルの関連付け": which program opens linked files of each extension.
// The modeller's own entries (registry key RunObject, one value per extension) are shown merged
// with the desktop's associations: an extension is a suffix of a MIME type of the shared MIME
// database, and its program the Exec line (field codes dropped) of the type's default desktop
// application (mimeapps.list first, then the applications that list the type). Deletions go to
// RunObject at once, added and changed rows when the table closes.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// ---- The desktop's side -------------------------------------------------------------------------
struct DesktopApplication {
    QString id;      // the desktop file id ("org.example.Viewer.desktop")
    QString name;    // its Name
    QString program; // its Exec line without field codes, as one command text
};

// The program text of an Exec value: the arguments split as desktop files quote them, field
// codes dropped ("%%" kept as "%"), joined again so that QProcess::splitCommand gives them back.
QString desktopExecProgram(const QString& exec);

// The installed applications and the MIME types' defaults, read once when made.
class DesktopAssociations {
public:
    DesktopAssociations();
    // The applications in desktop file id order (the first of an id along the data folders).
    const std::vector<DesktopApplication>& applications() const { return applications_; }
    // Every suffix of the MIME database as an extension (".txt") with its type, by extension.
    std::vector<std::pair<QString, QString>> extensions() const;
    // The default application of a type; null when none.
    const DesktopApplication* defaultApplication(const QString& mimeType) const;

private:
    const DesktopApplication* byId(const QString& id) const;
    std::vector<DesktopApplication> applications_;
    std::vector<std::pair<QString, QStringList>> defaults_;    // type, ids (mimeapps.list)
    std::vector<std::pair<QString, QStringList>> typeEntries_; // type, ids (MimeType=)
};

// ---- The table rows
// -------------------------------------------------------------------------------- A row: the
// extension left-aligned in four characters (cut to four), ten blanks, the program.
QString appTableRow(const QString& extension, const QString& program);
// The extension of a row as rows are compared: the text before its first three blanks, trimmed.
QString appTableRowExtension(const QString& row);
// The program of a row: the trimmed row from its fifth character on, trimmed.
QString appTableRowProgram(const QString& row);
// The extension "ＯＫ" of the application dialog stores for the box's text: padded to four,
// "." put in front when missing, cut to four ("txt" ".txt", "html" ".htm").
QString appTableExtension(const QString& text);

class Run_EnvSetFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit Run_EnvSetFormDialog(QWidget* parent = nullptr);
    ~Run_EnvSetFormDialog() override;

    void AddCommand_Click();
    void ChangeCommand_Click();
    void DelCommand_Click();

    QListWidget* envList() const { return envList_; }
    // The markers in step with the rows: "1" as loaded, "2" added or changed.
    QStringList TmpList;
    // Replaces the row of the same extension (marked "2") or appends it.
    void storeRow(const QString& row);
    const DesktopAssociations& desktop() const { return desktop_; }

protected:
    void done(int result) override;

private:
    void load();
    void writeChangedRows();

    DesktopAssociations desktop_;
    QListWidget* envList_ = nullptr;
    bool written_ = false;
};

class Run_ApliRelSetFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit Run_ApliRelSetFormDialog(Run_EnvSetFormDialog* table);

    QListWidget* ApliList() const { return apliList_; }
    QLineEdit* ExtText() const { return extText_; }
    QLineEdit* ApliNameText() const { return apliNameText_; }
    QLabel* TmpLabel() const { return tmpLabel_; }
    void ExtText_Change();
    void RefCommand_Click();
    void OKCommand_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entryChosen(int row);

    Run_EnvSetFormDialog* table_;
    QStringList programs_; // the program of each application entry
    QListWidget* apliList_ = nullptr;
    QLineEdit* apliNameText_ = nullptr;
    QLabel* tmpLabel_ = nullptr;
    QLineEdit* extText_ = nullptr;
    QPushButton* okCommand_ = nullptr;
    QPushButton* refCommand_ = nullptr;
};
