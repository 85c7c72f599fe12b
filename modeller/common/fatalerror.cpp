/*
 * Turns an exception that leaves a handler into a message and the end of the process.
 * Qvb_TrapErrors and Qvb_TrapEvent run their body through trapped, which on an exception asks for
 * the handler's name, lets fatalErrorOf translate the exception into a number and text, and hands
 * both to Qvb_HandleFatalError. That shows the box, tries one save through the common host and
 * leaves by _Exit, so control does not come back to the trap. Event handler names are put together
 * from object names and the event type.
 */
#include "fatalerror.h"

#include "commonhost.h"
#include "messagebox.h"

#include "vendra.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

struct ErrorRow {
    int16_t number;
    const char* text;
};

// The run time's numbers for the errors the file handling can meet.
constexpr ErrorRow kErrors[] = {
    {5, "プロシージャの呼び出し、または引数が不正です。"},
    {6, "オーバーフローしました。"},
    {7, "メモリが不足しています。"},
    {9, "インデックスが有効範囲にありません。"},
    {11, "0 で除算しました。"},
    {13, "型が一致しません。"},
    {52, "ファイル名または番号が不正です。"},
    {53, "ファイルが見つかりません。"},
    {55, "ファイルは既に開かれています。"},
    {57, "デバイス I/O エラーです。"},
    {58, "既に同名のファイルが存在しています。"},
    {61, "ディスクの空き容量が不足しています。"},
    {62, "ファイルにこれ以上データがありません。"},
    {70, "書き込みできません。"},
    {75, "パス名が無効です。"},
    {76, "パスが見つかりません。"},
    {32755, "キャンセルが選択されました。"},
};

// Folds system error codes into the numbers of kErrors; several codes share a number, and a code
// without a case counts as 57, the device error. Each number returned here needs its row in the
// table, or the box shows no text.
int16_t numberOfErrno(int code) {
    switch (code) {
    case ENOENT:
        return 53;
    case ENOTDIR:
        return 76;
    case EACCES:
    case EPERM:
    case EROFS:
        return 70;
    case ENOSPC:
        return 61;
    case EEXIST:
        return 58;
    case ENAMETOOLONG:
    case EINVAL:
        return 52;
    case ENOMEM:
        return 7;
    default:
        return 57;
    }
}

FatalErrorInfo fromNumber(int16_t number) {
    return {number, runTimeErrorText(number)};
}

} // namespace

// An empty description is replaced by the table's text, which is itself empty for a number without
// a row.
RunTimeError::RunTimeError(int16_t number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number),
      description_(description.isEmpty() ? runTimeErrorText(number) : description) {}

QString runTimeErrorText(int16_t number) {
    for (const ErrorRow& row : kErrors)
        if (row.number == number)
            return QString::fromUtf8(row.text);
    return {};
}

FatalErrorInfo fatalErrorOf(std::exception_ptr error) {
    // No exception gives number 0, for which Qvb_ReportFatalError shows no box.
    if (!error)
        return {};
    // Rethrowing is how the type behind the pointer is found. The handlers run from derived to
    // base: filesystem_error is a system_error, and all the named types are std::exception, so an
    // earlier general handler would swallow the precise numbers.
    try {
        std::rethrow_exception(error);
    } catch (const RunTimeError& e) {
        return {e.number(), e.description()};
    } catch (const std::filesystem::filesystem_error& e) {
        return fromNumber(numberOfErrno(e.code().value()));
    } catch (const std::system_error& e) {
        return fromNumber(numberOfErrno(e.code().value()));
    } catch (const std::bad_alloc&) {
        return fromNumber(7);
    } catch (const std::out_of_range&) {
        return fromNumber(9);
    } catch (const std::overflow_error&) {
        return fromNumber(6);
    } catch (const std::invalid_argument&) {
        return fromNumber(5);
    } catch (const std::exception&) {
        return fromNumber(5);
    } catch (...) {
        return fromNumber(5);
    }
}

int32_t Qvb_ReportFatalError(int16_t number, const QString& description, const QString& procedure) {
    if (number == 0)
        return 0;
    // A number that is not negative gets a blank in the place of its sign: 53 becomes " 53", -5
    // stays "-5".
    const QString numberText =
        (number >= 0 ? QStringLiteral(" ") : QString()) + QString::number(number);
    const QString text = QStringLiteral("エラー番号 ") + numberText +
                         QStringLiteral(" でエラーが発生しました。 ") + u'\r' + description + u'[' +
                         procedure + u']' + u'\r' + u'\r' +
                         QStringLiteral("現在作業中のファイルを保存後、強制終了します。") + u'\r' +
                         QStringLiteral("(致命的なエラーの場合は保存できない場合があります)");
    return showMessageBox(text, QStringLiteral("エラー"), QV_MB_OK | QV_MB_ICONWARNING);
}

void Qvb_HandleFatalError(const QString& procedure, const FatalErrorInfo& error) {
    Qvb_ReportFatalError(error.number, error.description, procedure);
    // The Save As inside the exit is not trapped again: whatever it does, the program ends.
    try {
        // Without a host window there is nothing to save, and the program goes straight to its
        // end.
        if (CommonHost* window = commonHost())
            window->Mai_WriteQzFile(1);
    } catch (...) {
    }
    // At once: no destructors, no shut-down, SystemAbend stays 1.
    std::_Exit(EXIT_FAILURE);
}

namespace {

// The name is made only when an error came: events pass through here by the thousand.
void trapped(const std::function<void()>& body, const std::function<QString()>& procedure) {
    // The catch ends the process, so a caller that gets control back knows that the body ran to
    // its end.
    try {
        body();
    } catch (...) {
        Qvb_HandleFatalError(procedure(), fatalErrorOf(std::current_exception()));
    }
}

} // namespace

void Qvb_TrapErrors(const char* procedure, const std::function<void()>& body) {
    trapped(body, [procedure] { return QString::fromLatin1(procedure); });
}

namespace {

QString eventHandlerSuffix(const QObject* receiver, const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return QStringLiteral("MouseDown");
    case QEvent::MouseButtonRelease:
        // A release over a button or a menu is what clicks it, so the name is that of the click;
        // over other widgets it is a plain mouse-up.
        return qobject_cast<const QAbstractButton*>(receiver) ||
                       qobject_cast<const QMenu*>(receiver)
                   ? QStringLiteral("Click")
                   : QStringLiteral("MouseUp");
    case QEvent::MouseMove:
        return QStringLiteral("MouseMove");
    case QEvent::MouseButtonDblClick:
        return QStringLiteral("DblClick");
    case QEvent::KeyPress:
    // Qt sends ShortcutOverride ahead of the key press itself, so both stand for the same key
    // going down.
    case QEvent::ShortcutOverride:
        return QStringLiteral("KeyDown");
    case QEvent::KeyRelease:
        return QStringLiteral("KeyUp");
    case QEvent::Shortcut:
        return QStringLiteral("Click");
    case QEvent::Timer:
        return QStringLiteral("Timer");
    case QEvent::Close:
        return QStringLiteral("QueryUnload");
    case QEvent::Resize:
        return QStringLiteral("Resize");
    case QEvent::Paint:
        return QStringLiteral("Paint");
    default:
        return QStringLiteral("Event");
    }
}

QString nameOf(const QObject* object) {
    if (!object)
        return QString();
    const QString name = object->objectName();
    // An object without a name is shown by its class, so the message still points somewhere.
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

} // namespace

QString trappedHandlerName(const QObject* receiver, const QEvent* event) {
    // The control: for a menu, the item under the pointer is the one clicked.
    const QObject* control = receiver;
    // Without an active item the menu itself stays the control.
    if (const auto* menu = qobject_cast<const QMenu*>(receiver))
        if (QAction* active = menu->activeAction())
            control = active;
    // The window: the top-level widget of the control, or of the timer's owner.
    const QObject* owner = receiver;
    // A receiver such as a timer is no widget, so its parents are climbed to the first widget.
    // With none the window name stays empty and the handler stands alone.
    while (owner && !owner->isWidgetType())
        owner = owner->parent();
    const QWidget* window = owner ? static_cast<const QWidget*>(owner)->window() : nullptr;
    // A menu's popup belongs to the window whose menu bar or control opened it.
    while (qobject_cast<const QMenu*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    const QString windowName = nameOf(window);
    const QString handler = nameOf(control) + u'_' + eventHandlerSuffix(receiver, event);
    // The window is not named twice: a resize of MainWindow itself gives "MainWindow_Resize", a
    // press on its child DrawArea "MainWindow.DrawArea_MouseDown".
    return windowName.isEmpty() || window == control ? handler : windowName + u'.' + handler;
}

bool Qvb_TrapEvent(const std::function<bool()>& deliver, const QObject* receiver,
                   const QEvent* event) {
    bool handled = false;
    trapped([&] { handled = deliver(); }, [&] { return trappedHandlerName(receiver, event); });
    return handled;
}
