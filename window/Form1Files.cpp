// The main window's file flows: choosing the source file and the output folder, loading and
// saving name lists.
#include "window/Form1.h"

#include "dialogs/ApplicationTitle.h"
#include "dialogs/FileDialogService.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/MessageBoxes.h"
#include "engine/NameListFile.h"
#include "widgets/BoxColour.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>
#include <initializer_list>

namespace {

// Offered by the source button; the first pair, every file, is the one the dialog starts with.
const QString kSourceFileFilter = QStringLiteral(
    "Все файлы ( *.* )|*.*"
    "|Графические файлы|*.bmp;*.gif;*.jpg;*.pcx;*.pix;*.psd;*.pdd;*.eps;*.flm;*.jpeg;*.jpe;*.pdf;"
    "*.pdp;*.ai*;*.pcd;*.pxr;*.png;*.sct;*.tga;*.vda;*.icb;*.vst;*.tif;*.tiff;*.wbmp;*.wbm;*.raw;"
    "*.pct;*.pict"
    "|Интернет-страницы|*.htm;*.html;*.asp;*.php"
    "|Архивные файлы|*.r*;*.arj;*.zip;*.cab;*.lzh;*.ace;*.tar;*.gzip;*.uue;*.bz2;*.jar"
    "|Документы|*.doc"
    "|Тексты|*.txt"
    "|Аудиофайлы|*.mid;*.kar;*.mp*;*.voc;*.wav;*.cda;*.it;*.xm;*.s3m;*.stm;*.mod;*.dsm;*.far;"
    "*.ult;*.mtm;*.669;*.as;*.wma;*.mjf;*.m3u;*.pls");

const QString kNameListFileFilter = QStringLiteral("Список имён файлов-копий ( *.lst )|*.lst");
const QString kNameListFileExtension = QStringLiteral(".lst");

} // namespace

void Form1::chooseSourceFile()
{
    SourceParts &source = m_state.source;
    source.sourceExtension.clear();
    source.sourceBaseName.clear();
    try {
        m_fileDialogs.setFilter(kSourceFileFilter);
        m_fileDialogs.showOpen();
        source = splitSourcePath(m_fileDialogs.getFileName());
        if (!source.sourceFolder.isEmpty())
            m_state.outputFolder = source.sourceFolder;
        m_state.savedPrefix = source.sourceBaseName;
        m_state.savedExtension = source.sourceExtension;
        if (!m_nameListCheck->isChecked()) {
            m_prefixBox->setText(m_state.savedPrefix);
            m_extensionBox->setText(m_state.savedExtension);
        }
        m_outputFolderBox->setText(m_state.outputFolder);
        m_sourceNameBox->setText(source.sourceFileName);

        // A choice that ends without a path takes back what a chosen source allows.
        const bool chosen = !source.sourcePath.isEmpty();
        for (QWidget *control : std::initializer_list<QWidget *> {
                 m_writeButton, m_outputFolderButton, m_ownFolderCheck, m_nameListCheck})
            control->setEnabled(chosen);
        for (QLineEdit *box : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
            setBoxEditable(box, chosen);
        if (chosen) {
            m_outputFolderButton->setFocus(Qt::OtherFocusReason);
            m_startBox->setText(m_state.savedStart);
            m_countBox->setText(m_state.savedCount);
        }
    } catch (const std::exception &) {
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Неизвестная ошибка при открытии файла ") +
                                   m_fileDialogs.getFileName());
        source.sourcePath.clear();
    }
}

QString Form1::FolderDialogShow()
{
    return m_folderBrowser.browseForFolder(this);
}

void Form1::chooseOutputFolder()
{
    const QString previous = m_outputFolderBox->text();
    const QString chosen = FolderDialogShow();
    m_state.outputFolder = chosen.isEmpty() ? previous : chosen;
    m_outputFolderBox->setText(m_state.outputFolder);
    m_prefixBox->setFocus(Qt::OtherFocusReason);
}

QString Form1::askForListFile(ListFileDialog dialog)
{
    m_fileDialogs.setInitDir(m_applicationFolder);
    m_fileDialogs.setFileName(QString());
    m_fileDialogs.setFilter(kNameListFileFilter);
    if (dialog == ListFileDialog::Open)
        m_fileDialogs.showOpen();
    else
        m_fileDialogs.showSave();
    return m_fileDialogs.getFileName();
}

void Form1::loadNameList()
{
    const QString path = askForListFile(ListFileDialog::Open);
    if (path.isEmpty())
        return;
    const NameListFileResult loaded = readNameListFile(path);
    if (!loaded.ok) {
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Не удалось прочитать файл-список %1\n%2")
                                   .arg(QDir::toNativeSeparators(path), loaded.error));
        return;
    }
    m_state.savedNameList = loaded.text;
    setNameListText(loaded.text);
}

void Form1::saveNameList()
{
    // The list as it is at the click, before the dialog opens.
    const NameListText text = nameListText();
    const QString chosen = askForListFile(ListFileDialog::Save);
    if (chosen.isEmpty())
        return;
    // The extension is added whatever the chosen name ends with: "names.lst" is written as
    // "names.lst.lst", as lists of this program always have been.
    const QString path = chosen + kNameListFileExtension;
    const NameListFileResult written = writeNameListFile(path, text);
    if (!written.ok) {
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Не удалось записать файл-список %1\n%2")
                                   .arg(QDir::toNativeSeparators(path), written.error));
    }
}
