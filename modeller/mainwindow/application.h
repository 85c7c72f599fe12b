// The modeller's application object: every event of its windows reaches its handler through
// the fatal-error trap, so that an unexpected error ends in the error exit, not in a crash.
#pragma once

#include <QApplication>

class ModellerApplication : public QApplication {
    Q_OBJECT
public:
    ModellerApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
