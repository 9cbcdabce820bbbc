#pragma once

#include "dialogs/FileDialogService.h"
#include "platform/PosixFileOperations.h"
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
        PosixFileOperations files;
        Form1 window {{fileDialogs, folderBrowser, messages, links, files, appFolder}};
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

        m_text1 = control<QLineEdit>("Text1");
        m_text2 = control<QLineEdit>("Text2");
        m_text3 = control<QLineEdit>("Text3");
        m_text4 = control<QPlainTextEdit>("Text4");
        m_text5 = control<QLineEdit>("Text5");
        m_text6 = control<QLineEdit>("Text6");
        m_text7 = control<QLineEdit>("Text7");
        m_text8 = control<QLineEdit>("Text8");
        m_command1 = control<QPushButton>("Command1");
        m_command2 = control<QPushButton>("Command2");
        m_command3 = control<QPushButton>("Command3");
        m_command4 = control<QPushButton>("Command4");
        m_command6 = control<QPushButton>("Command6");
        m_command7 = control<QPushButton>("Command7");
        m_command8 = control<QPushButton>("Command8");
        m_check1 = control<QCheckBox>("Check1");
        m_check2 = control<QCheckBox>("Check2");
        m_check3 = control<QCheckBox>("Check3");
        for (const QObject *found : std::initializer_list<const QObject *> {
                 m_text1, m_text2, m_text3, m_text4, m_text5, m_text6, m_text7, m_text8, m_command1,
                 m_command2, m_command3, m_command4, m_command6, m_command7, m_command8, m_check1,
                 m_check2, m_check3})
            QVERIFY(found);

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

    template<typename T>
    T *control(const char *name) const
    {
        return m_h->window.findChild<T *>(QLatin1String(name));
    }
    QLineEdit *box(const QString &name) const { return m_h->window.findChild<QLineEdit *>(name); }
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
        QTest::mouseClick(m_command6, Qt::LeftButton);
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
                pressEnter(m_text4);
            else if (step == QLatin1String("<Shift+Enter>"))
                pressEnter(m_text4, Qt::ShiftModifier);
            else if (step == QLatin1String("<Up>"))
                QTest::keyClick(m_text4, Qt::Key_Up);
            else if (step == QLatin1String("<SelectAll>"))
                m_text4->selectAll();
            else if (step == QLatin1String("<Clear>")) {
                m_text4->selectAll();
                QTest::keyClick(m_text4, Qt::Key_Delete);
            } else
                typeText(m_text4, step);
        }
    }

    QString sourceFolder() const { return m_h->root.filePath(QStringLiteral("src")); }

    std::unique_ptr<Setup> m_h;
    QLineEdit *m_text1, *m_text2, *m_text3, *m_text5, *m_text6, *m_text7, *m_text8;
    QPlainTextEdit *m_text4;
    QPushButton *m_command1, *m_command2, *m_command3, *m_command4, *m_command6, *m_command7,
        *m_command8;
    QCheckBox *m_check1, *m_check2, *m_check3;
};
