#pragma once

#include "dialogs/DesktopShell.h"
#include "dialogs/FileDialogBackend.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/LinkOpener.h"
#include "dialogs/MessageBoxes.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

// Answers the open and save dialogs from a queue (an empty queue cancels) and records every
// request.
class ScriptedDialogBackend : public FileDialogBackend
{
public:
    // One recorded dialog request, with save telling a save dialog from an open one.
    struct Call
    {
        bool save = false;
        Request request;
    };

    std::optional<QString> openFileName(const Request &request) override
    {
        return answer(false, request);
    }
    std::optional<QString> saveFileName(const Request &request) override
    {
        return answer(true, request);
    }

    QQueue<std::optional<QString>> answers;
    QList<Call> calls;
    bool failNext = false; // the next dialog breaks down instead of answering

private:
    std::optional<QString> answer(bool save, const Request &request)
    {
        // The call is recorded before failNext is checked, so a dialog that throws still shows in
        // calls.
        calls.append({save, request});
        if (failNext) {
            // Cleared before throwing, so only one dialog fails per setting.
            failNext = false;
            throw std::runtime_error("the dialog could not be shown");
        }
        // A queued std::nullopt cancels just as an empty queue does, so a test can script a cancel
        // between two answers.
        return answers.isEmpty() ? std::nullopt : answers.dequeue();
    }
};

class ScriptedFolderBrowser : public FolderBrowser
{
public:
    QString browseForFolder(QWidget *parent) override
    {
        // Recorded even when the browse is cancelled.
        parents.append(parent);
        return answers.isEmpty() ? QString() : answers.dequeue();
    }

    QQueue<QString> answers; // "" or an empty queue cancels
    QList<QWidget *> parents;
};

class RecordingMessageBoxes : public MessageBoxes
{
public:
    struct Shown
    {
        QWidget *parent = nullptr;
        QString title;
        QString text;
    };

    void showMessage(QWidget *parent, const QString &title, const QString &text) override
    {
        shown.append({parent, title, text});
    }

    QList<Shown> shown;
};

class RecordingDesktopShell : public DesktopShell
{
public:
    void setTaskbarProgress(double fraction) override { progress.append(fraction); }
    // Counts calls only; progress keeps each fraction in call order.
    void clearTaskbarProgress() override { ++clears; }
    void notify(const QString &title, const QString &body, const QString &folder) override
    {
        notifications.append(title + u'|' + body + u'|' + folder);
    }

    QList<double> progress;
    int clears = 0;
    QStringList notifications; // "title|body|folder"
};

class RecordingLinkOpener : public LinkOpener
{
public:
    bool openLink(const QUrl &url) override
    {
        opened.append(url);
        // The link is recorded whether or not opening it succeeds.
        return succeed;
    }

    QList<QUrl> opened;
    bool succeed = true; // false: the address cannot be opened
};
