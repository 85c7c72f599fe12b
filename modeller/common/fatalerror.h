// The fatal-error exit of the file handling: the failed procedure and the error in one box, one
// chance to save the scene under a new name, and the program ends without its shut-down, so
// that the next start finds SystemAbend 1 and offers the autosaves.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>

// An error of the run time with its number (53 file not found, 32755 a dialog cancelled, ...).
class RunTimeError : public std::runtime_error {
public:
    RunTimeError(int16_t number, const QString& description);
    int16_t number() const { return number_; }
    QString description() const { return description_; }

private:
    int16_t number_;
    QString description_;
};

// The number and text of the error table for an exception that reached a trap.
struct FatalErrorInfo {
    int16_t number = 0;
    QString description;
};
FatalErrorInfo fatalErrorOf(std::exception_ptr error);
// The table's text for a number ("" for one not in it).
QString runTimeErrorText(int16_t number);

// The box: nothing and 0 when number is 0; otherwise the five lines, OK, exclamation, "エラー".
int32_t Qvb_ReportFatalError(int16_t number, const QString& description, const QString& procedure);

// The exit for the error (taken as the current error): the box, Save As, the end of the
// program. Never returns.
[[noreturn]] void Qvb_HandleFatalError(const QString& procedure, const FatalErrorInfo& error);

// The trap of a handler: runs body; any exception that leaves it, or a body answering false,
// goes to the exit with the procedure's fixed name ("Form.Procedure_Click").
void Qvb_TrapErrors(const char* procedure, const std::function<void()>& body);

class QEvent;
class QObject;

// The fixed name a trap gives the handler of an event: the window's name, a dot, the control's
// name and the handler's ("Viw_WalkForm.ExitCmd_Click", "MainWindow.SetColorMenu_Click",
// "MainWindow.DrawArea_MouseDown", "MainWindow.MainTimer_Timer").
QString trappedHandlerName(const QObject* receiver, const QEvent* event);

// The trap of every handler of the modeller's windows: each event goes to its receiver through
// it, and an exception that leaves a handler goes to the exit under the handler's name.
bool Qvb_TrapEvent(const std::function<bool()>& deliver, const QObject* receiver,
                   const QEvent* event);
