// A desktop of a given screen size for the programs a test starts: an X server of its own
// (Xvfb) with a window manager (openbox) on it, as a user's desktop has, and the places of the
// windows on it as the window manager framed them, read as a user's tools read them (xwininfo,
// xprop, xdotool).
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; } // one past the last column
    int bottom() const { return y + height; }
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool intersects(const ScreenRect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

class Desktop {
public:
    // Starts the server and the window manager; DISPLAY names this desktop while it lives (the
    // programs started then show their windows there).
    Desktop(int width, int height);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // False when the server or the window manager did not start (neither is installed).
    bool running() const { return running_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    pid_t server_ = -1, manager_ = -1;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
    bool running_ = false;
};

// The shown window on the display whose title begins with title, "" when none showed within the
// time.
std::string windowTitled(const std::string& title, int timeoutMs = 20000);

// The window's inside on the screen, and its frame: the inside with the margins the window
// manager gave it (none when it is not framed).
std::optional<ScreenRect> insideOf(const std::string& window);
std::optional<ScreenRect> frameOf(const std::string& window);

// The child windows of a window (native child windows, drawing surfaces among them) on the
// screen.
std::vector<ScreenRect> childWindowsOf(const std::string& window);

// A click of the left button at the point of the window's inside; keys (xdotool's names,
// separated by blanks) to the window, focused first before each. Each with a pause for the
// program to act on it.
void clickIn(const std::string& window, int x, int y);
void keyTo(const std::string& window, const std::string& keys);

} // namespace qvtest
