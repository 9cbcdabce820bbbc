#pragma once

#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <QUrl>

class QFileDialog;

// Readies one of Qt's own file dialogs for the user before it is shown: sizes and dates in
// Russian whatever the locale, the common places in the side panel, and a start size at which
// the side panel and every column of the detail view show their texts whole. Nothing that the
// dialog does changes.
void prepareFileDialog(QFileDialog &dialog);

// The side panel's places: the computer, then the home folder, the desktop, the documents and the
// downloads, each once and only when it exists.
QList<QUrl> fileDialogPlaces();

// A file size the way the dialogs show it: "1 023 байт", "50,29 КиБ", "1,50 МиБ".
QString russianFileSize(qint64 bytes);

// Draws the size and date columns of a file dialog's detail view in Russian. Qt writes them in
// the system's locale, not in the program's: English under a C locale, and its size units are
// English in every locale.
class RussianFileColumns : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text shown in the cell; a folder's size and a missing date stay empty, as in Qt.
    QString displayedText(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
