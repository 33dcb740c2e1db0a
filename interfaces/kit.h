// The kit: the narrow set of operations the game needs from its platform beyond drawing (the
// window's message pump, clearing and presenting the frame, a wait, and input), and the canvas it
// draws on. The game sees only this interface; the window kit and the headless kit are the two
// implementations, and the game cannot tell them apart.
#pragma once

#include <cstdint>

#include "interfaces/canvas.h"

namespace pel {

class Kit {
public:
    virtual ~Kit() = default;

    // Pumps window messages and fills the character queue. 0: go on; non-zero: the window was
    // closed or the system asked the program to quit. Does not return while the window is
    // inactive (focus lost, minimised), so the whole program stands still meanwhile.
    virtual int processMessages() = 0;
    // Clears the back buffer to black; 0 on success.
    virtual int clearScreen() = 0;
    // Shows the back buffer, paced to the display's refresh (about 60 Hz); 0 on success.
    virtual int present() = 0;
    virtual void waitMs(int ms) = 0;

    // Everything drawn goes to the back buffer through this; it lives as long as the kit.
    virtual Canvas& canvas() = 0;

    // One byte per kit key code (the DirectInput code of the physical key), non-zero while down.
    virtual void keyboardState(uint8_t keys[256]) = 0;
    // Relative to the top-left corner of the board; not limited to the window.
    virtual void mousePosition(int& x, int& y) = 0;
    // Bit mask of the buttons down: 1 left, 2 right, 4 middle.
    virtual int mouseButtons() = 0;
    // The oldest typed character code, removed from the queue; 0 when the queue is empty.
    virtual int takeChar() = 0;
    virtual void clearChars() = 0;
};

}  // namespace pel
