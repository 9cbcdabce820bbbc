#pragma once

class QWidget;

// An editable text box has the window-background colour, a read-only one the button-face colour.
enum class BoxColour { Window, ButtonFace };

// Gives the box the colour from its window's palette and remembers the choice, so that
// reapplyBoxColour() can follow a palette that changes while the program runs.
void setBoxColour(QWidget *box, BoxColour colour);
void reapplyBoxColour(QWidget *box);
