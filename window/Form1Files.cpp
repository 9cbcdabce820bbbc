// The main window's file flows: choosing the source file and the output folder, loading and
// saving name lists.
#include "window/Form1.h"

#include "dialogs/ApplicationTitle.h"
#include "dialogs/FileDialogService.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/NameListFiles.h"
#include "engine/ClosingMessage.h"
#include "engine/PathNames.h"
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

// Each filter is a description followed by its patterns, separated by "|"; several patterns in one
// entry are separated by ";".
const QString kNameListFileFilter = QStringLiteral("Список имён файлов-копий ( *.lst )|*.lst");
// saveNameList appends this extension to every chosen name.
const QString kNameListFileExtension = QStringLiteral(".lst");

// A chosen path that holds characters the program could not read from the system's name.
const QString kUnreadableSourceChosen =
    QStringLiteral("Этот файл не выбран: в его имени или в имени его папки есть знаки, "
                   "которые программа не может прочитать:");
const QString kUnreadableFolderChosen =
    QStringLiteral("Эта папка не выбрана: в её имени или в имени папки над ней есть знаки, "
                   "которые программа не может прочитать:");
const QString kUnreadableSourceAtWrite =
    QStringLiteral("Копии не записаны: в имени файла-оригинала или его папки есть знаки, "
                   "которые программа не может прочитать:");
const QString kUnreadableFolderAtWrite =
    QStringLiteral("Копии не записаны: в имени выходной папки или папки над ней есть знаки, "
                   "которые программа не может прочитать:");
// acceptPathName builds its message from one of the four leads above, then the path, then this
// cause, then the look-alike and rename lines for the same role.
const QString kUnreadableCause =
    QStringLiteral("Так бывает, когда имя записано не в UTF-8, например в архиве, сделанном в "
                   "Windows; на месте таких знаков видно «\uFFFD».");
const QString kNoLookAlikeSource =
    QStringLiteral("Программа не станет копировать вместо этого файла другой с похожим именем.");
const QString kNoLookAlikeFolder =
    QStringLiteral("Программа не станет писать копии в другую папку с похожим именем.");
const QString kRenameSource =
    QStringLiteral("Переименуйте файл или папку (например, в файловом менеджере) так, чтобы в "
                   "имени были только обычные буквы и цифры, и выберите файл снова.");
const QString kRenameFolder =
    QStringLiteral("Переименуйте папку (например, в файловом менеджере) так, чтобы в имени "
                   "были только обычные буквы и цифры, и выберите её снова.");

} // namespace

// The dialog's path is checked, split into parts and spread into the state and the boxes; controls
// that need a source are unlocked only when a path remains.
void Form1::chooseSourceFile()
{
    SourceParts &source = m_state.source;
    // A name that is refused leaves the choice as it was.
    const SourceParts before = source;
    // These two parts are cleared before the dialog opens; only a refused name restores them from
    // before.
    source.sourceExtension.clear();
    source.sourceBaseName.clear();
    try {
        m_fileDialogs.setFilter(kSourceFileFilter);
        m_fileDialogs.showOpen();
        const QString chosen = m_fileDialogs.getFileName();
        if (!acceptPathName(chosen, PathRole::Source, PathCheck::Choice)) {
            source = before;
            return;
        }
        // The whole SourceParts is replaced, so the path, folder and file name always come from
        // the same chosen path.
        source = splitSourcePath(chosen);
        // The source's folder is part of its path, so it has passed the same check.
        if (!source.sourceFolder.isEmpty())
            m_state.outputFolder = source.sourceFolder;
        m_state.savedPrefix = source.sourceBaseName;
        m_state.savedExtension = source.sourceExtension;
        // In name-list mode the prefix and extension boxes keep what the user has there; the new
        // values are still remembered in the state.
        if (!m_nameListCheck->isChecked()) {
            m_prefixBox->setText(m_state.savedPrefix);
            m_extensionBox->setText(m_state.savedExtension);
        }
        m_outputFolderBox->setText(m_state.outputFolder);
        m_sourceNameBox->setText(source.sourceFileName);

        // A choice that yields no path locks the source controls again, as at start-up.
        const bool hasSource = !source.sourcePath.isEmpty();
        allowSourceWork(hasSource);
        if (hasSource) {
            // Focus goes to the output-folder button, the next step, and the start and count boxes
            // get their remembered values back.
            m_outputFolderButton->setFocus(Qt::OtherFocusReason);
            m_startBox->setText(m_state.savedStart);
            m_countBox->setText(m_state.savedCount);
        }
    } catch (const std::exception &) {
        m_messages.showMessage(this, kApplicationTitle,
                               QStringLiteral("Неизвестная ошибка при открытии файла ") +
                                   isolatedName(m_fileDialogs.getFileName()));
        // No source is left, so the window shows none and offers nothing that needs one, as
        // after a choice that ends without a path.
        source = SourceParts();
        m_sourceNameBox->clear();
        allowSourceWork(false);
    }
}

void Form1::allowSourceWork(bool sourceChosen)
{
    // The element type is spelled out because a braced list of QPushButton and QCheckBox pointers
    // cannot deduce a single type.
    for (QWidget *control : std::initializer_list<QWidget *> {m_writeButton, m_outputFolderButton,
                                                              m_ownFolderCheck, m_nameListCheck})
        control->setEnabled(sourceChosen);
    for (QLineEdit *box : {m_startBox, m_countBox, m_extensionBox, m_prefixBox, m_suffixBox})
        setBoxEditable(box, sourceChosen);
}

QString Form1::FolderDialogShow()
{
    return m_folderBrowser.browseForFolder(this);
}

void Form1::chooseOutputFolder()
{
    // The fallback is what the box shows, not the state, so a cancel restores the visible folder.
    const QString previous = m_outputFolderBox->text();
    const QString chosen = FolderDialogShow();
    // A refused folder is kept out like a cancel.
    const bool taken =
        !chosen.isEmpty() && acceptPathName(chosen, PathRole::OutputFolder, PathCheck::Choice);
    m_state.outputFolder = taken ? chosen : previous;
    m_outputFolderBox->setText(m_state.outputFolder);
    // Focus moves on to the prefix whether the folder was taken, refused or cancelled.
    m_prefixBox->setFocus(Qt::OtherFocusReason);
}

bool Form1::acceptPathName(const QString &path, PathRole role, PathCheck when)
{
    if (pathReachesSystemIntact(path))
        return true;
    const bool source = role == PathRole::Source;
    QString lead;
    if (when == PathCheck::Choice) {
        lead = source ? kUnreadableSourceChosen : kUnreadableFolderChosen;
    } else {
        lead = source ? kUnreadableSourceAtWrite : kUnreadableFolderAtWrite;
    }
    // The message reads: the lead, then the path with native separators on its own line. After a
    // blank line come the cause and the look-alike sentence, and after another blank line the
    // rename advice.
    const QString text = lead + u'\n' + isolatedName(QDir::toNativeSeparators(path)) +
        QStringLiteral("\n\n") + kUnreadableCause + u' ' +
        (source ? kNoLookAlikeSource : kNoLookAlikeFolder) + QStringLiteral("\n\n") +
        (source ? kRenameSource : kRenameFolder);
    m_messages.showMessage(this, kApplicationTitle, text);
    return false;
}

QString Form1::askForListFile(ListFileDialog dialog)
{
    // The start folder, empty name and filter are reset on every call. Because the filter is
    // replaced here, chooseSourceFile sets its own filter again before each open.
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
    // On a failed read neither the remembered list nor the box changes.
    const NameListFileResult loaded = m_nameLists.readNameListFile(path);
    if (!loaded.ok()) {
        m_messages.showMessage(
            this, kApplicationTitle,
            QStringLiteral("Не удалось прочитать файл-список %1\n%2")
                .arg(isolatedName(QDir::toNativeSeparators(path)), loaded.error));
        return;
    }
    // The remembered list and the box are given the same loaded text.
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
    // A failed write only shows a message; the list box and the state are left as they were.
    const NameListFileResult written = m_nameLists.writeNameListFile(path, text);
    if (!written.ok()) {
        m_messages.showMessage(
            this, kApplicationTitle,
            QStringLiteral("Не удалось записать файл-список %1\n%2")
                .arg(isolatedName(QDir::toNativeSeparators(path)), written.error));
    }
}
