#include "appearanceforms.h"

#include "envmainform.h"
#include "mainwindow/mainwindow.h"

void Env_MainForm() {
    EnvMainForm form(MainWindow::current());
    form.exec();
}
