// Scripted answers to the dialogs a command opens, a dialog opened from within another included.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace modellertest {

// Answers the modal windows one command opens in turn: each step waits until the active modal
// window is its own (and its condition holds), then acts on it from a timer of its own, so that
// an act which opens a further dialog leaves the script running for the next step.
class ModalScript {
public:
    struct Step {
        std::function<bool(QDialog*)> is;
        std::function<void(QDialog*)> act;
        std::function<bool()> ready = {};
    };
    explicit ModalScript(std::vector<Step> steps)
        : steps_(std::move(steps)), finished_(steps_.size(), false) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (next_ >= steps_.size())
                return;
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            const Step& step = steps_[next_];
            if (!modal || !modal->isVisible() || !step.is(modal) || (step.ready && !step.ready()))
                return;
            const std::size_t index = next_++;
            QPointer<QDialog> dialog(modal);
            QTimer::singleShot(0, &timer_, [this, index, dialog] {
                if (dialog)
                    steps_[index].act(dialog);
                finished_[index] = true;
            });
        });
        timer_.start();
    }
    // Whether step i has acted and its act has returned.
    bool finished(std::size_t i) const { return finished_[i]; }
    std::size_t started() const { return next_; }

private:
    std::vector<Step> steps_;
    std::vector<bool> finished_;
    std::size_t next_ = 0;
    QTimer timer_;
};

// The dialog of that object name; a dialog of that class.
inline std::function<bool(QDialog*)> named(const char* name) {
    return [name](QDialog* dialog) { return dialog->objectName() == QLatin1String(name); };
}
template <class Dialog> bool isA(QDialog* dialog) {
    return qobject_cast<Dialog*>(dialog) != nullptr;
}

} // namespace modellertest
