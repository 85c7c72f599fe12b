// The commands of the Edit menu and the layer moves of the Level menu: undo, lock, cut, copy,
// link copy, paste, delete and the current layer's moves, with their single-level undo.
#pragma once

class MainWindow;

// Gives the window's edit items their handlers.
void installEditCommands(MainWindow& window);
