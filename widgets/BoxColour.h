#pragma once

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// An editable text box has the window-background colour, a read-only one the button-face colour.
enum class BoxColour { Window, ButtonFace };

// Gives the box the colour from its window's palette and remembers the choice, so that
// reapplyBoxColour() can follow a palette that changes while the program runs.
void setBoxColour(QWidget *box, BoxColour colour);
void reapplyBoxColour(QWidget *box);
// Every box inside the window that was given a colour; for the window's palette-change event.
void reapplyBoxColours(const QWidget *window);

// A box the user may type into, or one locked read-only; each with its colour.
void setBoxEditable(QLineEdit *box, bool editable);
void setBoxEditable(QPlainTextEdit *box, bool editable);
