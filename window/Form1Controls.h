#pragma once

#include "resources/Pictures.h"

#include <array>

class AnimatedPicture;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

// The main window's controls by role. setUpControls() makes them children of the window with
// their object names, places, texts, tooltips, starting states, tab order and fonts; the window
// inherits them and holds its behaviour apart from its look.
class Form1Controls
{
protected:
    void setUpControls(QWidget *window);

    QLabel *m_outputFolderLabel = nullptr;
    QLineEdit *m_outputFolderBox = nullptr; // display only
    QLabel *m_sourceNameLabel = nullptr;
    QLineEdit *m_sourceNameBox = nullptr; // display only
    QPushButton *m_sourceButton = nullptr;
    QPushButton *m_outputFolderButton = nullptr;

    // The name row reads as the copy run builds a name: prefix, start number, suffix, a dot and
    // the extension; the count stands beside it.
    QLabel *m_nameRowLabel = nullptr;
    QLabel *m_countLabel = nullptr;
    QLineEdit *m_prefixBox = nullptr;
    QLineEdit *m_startBox = nullptr;
    QLineEdit *m_suffixBox = nullptr;
    QLabel *m_extensionDot = nullptr;
    QLineEdit *m_extensionBox = nullptr;
    QLineEdit *m_countBox = nullptr;

    // The animated picture: its elements take turns at the same place inside it, one shown at a
    // time.
    AnimatedPicture *m_animation = nullptr;
    std::array<QLabel *, kAnimationElementCount> m_animationFrames {};
    QTimer *m_animationTimer = nullptr;

    QLabel *m_nameListLabel = nullptr;
    QPlainTextEdit *m_nameListBox = nullptr;
    QPushButton *m_openListButton = nullptr;
    QPushButton *m_saveListButton = nullptr;
    QPushButton *m_clearListButton = nullptr;

    QCheckBox *m_nameListCheck = nullptr; // names from the list
    QCheckBox *m_ownFolderCheck = nullptr; // a folder of its own for each copy
    QCheckBox *m_keepNameCheck = nullptr; // the copies keep the source's name
    QPushButton *m_writeButton = nullptr;
    QPushButton *m_helpButton = nullptr;

private:
    void createControls(QWidget *window);
    void arrangeTabOrder();
    void fitFonts(QWidget *window);
};
