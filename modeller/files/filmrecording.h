// The video output command: a recorded walk played frame by frame between a start and an end
// time, its part actions and sensors firing as in playback, each frame drawn in the perspective
// view and handed to the engine's film writer (never through the desktop clipboard). When the
// frame size differs from the view's, the window is rearranged for it and put back afterwards.
// Esc ends the recording early and keeps the frames written so far.
#pragma once

#include <cstdint>

class CommonHost;
class FilesHost;

void AVIOutputMenu_Click(CommonHost& window, FilesHost& files);
// The number of the last frame of a film: (end - start) x rate, halves to even; frames 0 to it
// are written.
int32_t lastFilmFrame(float startTime, float endTime, int32_t rate);

// The menu item AVIOutputMenu.
void installFilmCommand(CommonHost& window, FilesHost& files);
