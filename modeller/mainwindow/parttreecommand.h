#pragma once

class MainWindow;
// The main window's "パーツ階層図(&P)..." opens the part hierarchy window; the window follows
// the main window's minimised state and goes with it.
void installPartTreeCommand(MainWindow& window);
