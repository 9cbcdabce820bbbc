#pragma once

#include "dialogs/FileDialogService.h"
#include "linux/LinuxFileOperations.h"
#include "linux/PosixNameListFiles.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/TestFiles.h"
#include "window/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <type_traits>

// The main window on the real file system in a temporary folder, with scripted dialogs and
// message boxes, and the controls and gestures its tests work with. A test class derives from
// it and calls setUpWindow() from init() and tearDownWindow() from cleanup().
class Form1Harness
{
protected:
    // What one test needs: the window with scripted dialogs and message boxes, the real file
    // system in a temporary folder.
    struct Setup
    {
        QTemporaryDir root;
        QString appFolder = root.filePath(QStringLiteral("app"));
        ScriptedDialogBackend backend;
        FileDialogService fileDialogs {backend, appFolder};
        ScriptedFolderBrowser folderBrowser;
        RecordingMessageBoxes messages;
        RecordingLinkOpener links;
        LinuxFileOperations files;
        PosixNameListFiles nameLists;
        Form1 window {{fileDialogs, folderBrowser, messages, links, files, nameLists, appFolder}};
    };

    static inline const QString kSuccess = QStringLiteral("Файлы записаны в ");

    // Writes the file, making its folder first.
    static bool writeAll(const QString &path, const QByteArray &bytes)
    {
        return QDir().mkpath(QFileInfo(path).absolutePath()) && TestFiles::write(path, bytes);
    }

    // Every file below the folder, as sorted relative paths.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(folder).relativeFilePath(it.next()));
        found.sort();
        return found;
    }

    // Every entry below the folder by the bytes of its relative path, sorted; also the names
    // that Qt's listing skips.
    static QList<QByteArray> entriesByBytes(const QString &folder)
    {
        namespace fs = std::filesystem;
        const fs::path root(QFile::encodeName(folder).toStdString());
        QList<QByteArray> found;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root))
            found.append(QByteArray::fromStdString(entry.path().lexically_relative(root).native()));
        std::sort(found.begin(), found.end());
        return found;
    }

    // Types the text as key presses; characters beyond ASCII come as the key's text alone, as an
    // input method delivers them.
    static void typeText(QWidget *target, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(target, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }

    void setUpWindow()
    {
        m_h = std::make_unique<Setup>();
        QVERIFY(m_h->root.isValid());
        QVERIFY(QDir().mkpath(m_h->appFolder));
        QVERIFY(QDir().mkpath(sourceFolder()));

        QStringList missing;
        forEachControl([&](auto *&role, const char *objectName) {
            using Control = std::remove_pointer_t<std::remove_reference_t<decltype(role)>>;
            role = m_h->window.findChild<Control *>(QLatin1String(objectName));
            if (!role)
                missing.append(QLatin1String(objectName));
        });
        QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(", ")));

        m_h->window.show();
        m_h->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_h->window));
    }

    void tearDownWindow()
    {
        // Qt's listing skips names that are not UTF-8, so QTemporaryDir cannot remove them.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(m_h->root.path()).toStdString(), ignored);
        // Destroyed with whatever box the test left focused, as when the program ends.
        m_h.reset();
    }

    // The controls the tests work with, by role, and the object names the window gives them
    // (the table in window/Form1.h): the one place in the tests that names a control so.
    template<typename Visit>
    void forEachControl(Visit visit)
    {
        visit(m_outputFolderBox, "Text7");
        visit(m_sourceNameBox, "Text8");
        visit(m_prefixBox, "Text5");
        visit(m_startBox, "Text1");
        visit(m_suffixBox, "Text6");
        visit(m_extensionBox, "Text3");
        visit(m_countBox, "Text2");
        visit(m_nameListBox, "Text4");
        visit(m_sourceButton, "Command6");
        visit(m_outputFolderButton, "Command3");
        visit(m_writeButton, "Command1");
        visit(m_helpButton, "Command2");
        visit(m_openListButton, "Command7");
        visit(m_saveListButton, "Command8");
        visit(m_clearListButton, "Command4");
        visit(m_nameListCheck, "Check3");
        visit(m_ownFolderCheck, "Check1");
        visit(m_keepNameCheck, "Check2");
    }

    // A one-line box by its object name, for the tests whose rows name the box they type into.
    QLineEdit *box(const QString &name)
    {
        QLineEdit *found = nullptr;
        forEachControl([&](auto *role, const char *objectName) {
            if constexpr (std::is_same_v<decltype(role), QLineEdit *>) {
                if (name == QLatin1String(objectName))
                    found = role;
            }
        });
        return found;
    }
    bool hasColour(const QWidget *widget, QPalette::ColorRole role) const
    {
        return widget->palette().color(QPalette::Base) == m_h->window.palette().color(role);
    }
    bool editable(const QLineEdit *widget) const
    {
        return widget->isEnabled() && !widget->isReadOnly() && hasColour(widget, QPalette::Base);
    }
    bool locked(const QLineEdit *widget) const
    {
        return widget->isReadOnly() && hasColour(widget, QPalette::Button);
    }

    QString makeSource(const QString &relativePath, const QByteArray &bytes = "payload")
    {
        const QString path = m_h->root.filePath(relativePath);
        if (!writeAll(path, bytes))
            qWarning("could not write %s", qPrintable(path));
        return path;
    }

    void chooseSource(const QString &path)
    {
        m_h->backend.answers.enqueue(path);
        QTest::mouseClick(m_sourceButton, Qt::LeftButton);
    }

    void clickCheck(QCheckBox *check)
    {
        // On the indicator: the empty stretch of the box's rectangle does not toggle it.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(7, check->height() / 2));
    }

    void typeInto(QLineEdit *target, const QString &text)
    {
        QTest::mouseClick(target, Qt::LeftButton);
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        typeText(target, text);
    }

    void pressEnter(QWidget *target, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, Qt::Key_Return, modifiers);
    }

    // Steps into the focused name list: text, or one of "<Enter>", "<Shift+Enter>", "<Up>",
    // "<SelectAll>", "<Clear>".
    void typeList(const QStringList &steps)
    {
        for (const QString &step : steps) {
            if (step == QLatin1String("<Enter>"))
                pressEnter(m_nameListBox);
            else if (step == QLatin1String("<Shift+Enter>"))
                pressEnter(m_nameListBox, Qt::ShiftModifier);
            else if (step == QLatin1String("<Up>"))
                QTest::keyClick(m_nameListBox, Qt::Key_Up);
            else if (step == QLatin1String("<SelectAll>"))
                m_nameListBox->selectAll();
            else if (step == QLatin1String("<Clear>")) {
                m_nameListBox->selectAll();
                QTest::keyClick(m_nameListBox, Qt::Key_Delete);
            } else
                typeText(m_nameListBox, step);
        }
    }

    QString sourceFolder() const { return m_h->root.filePath(QStringLiteral("src")); }

    std::unique_ptr<Setup> m_h;
    QLineEdit *m_outputFolderBox = nullptr;
    QLineEdit *m_sourceNameBox = nullptr;
    QLineEdit *m_prefixBox = nullptr;
    QLineEdit *m_startBox = nullptr;
    QLineEdit *m_suffixBox = nullptr;
    QLineEdit *m_extensionBox = nullptr;
    QLineEdit *m_countBox = nullptr;
    QPlainTextEdit *m_nameListBox = nullptr;
    QPushButton *m_sourceButton = nullptr;
    QPushButton *m_outputFolderButton = nullptr;
    QPushButton *m_writeButton = nullptr;
    QPushButton *m_helpButton = nullptr;
    QPushButton *m_openListButton = nullptr;
    QPushButton *m_saveListButton = nullptr;
    QPushButton *m_clearListButton = nullptr;
    QCheckBox *m_nameListCheck = nullptr;
    QCheckBox *m_ownFolderCheck = nullptr;
    QCheckBox *m_keepNameCheck = nullptr;
};
