#include "dialogs/FileDialogService.h"

#include <utility>

FileDialogService::FileDialogService(FileDialogBackend &backend, QString applicationFolder)
    : m_backend(backend), m_applicationFolder(std::move(applicationFolder))
{ }

void FileDialogService::setFileName(const QString &fileName)
{
    m_dlgFileName = fileName;
}

void FileDialogService::setFilter(const QString &filter)
{
    m_dlgFilter = filter;
}

void FileDialogService::setInitDir(const QString &folder)
{
    m_dlgInitDir = folder;
}

QString FileDialogService::getFileName() const
{
    return m_dlgFileName;
}

void FileDialogService::showOpen()
{
    takeChosenName(m_backend.openFileName(dialogRequest()));
}

void FileDialogService::showSave()
{
    takeChosenName(m_backend.saveFileName(dialogRequest()));
}

FileDialogBackend::Request FileDialogService::dialogRequest() const
{
    FileDialogBackend::Request request;
    request.fileName = m_dlgFileName;
    request.nameFilters = nameFiltersFromFilterText(m_dlgFilter);
    request.initialFolder = m_dlgInitDir.isEmpty() ? m_applicationFolder : m_dlgInitDir;
    return request;
}

void FileDialogService::takeChosenName(const std::optional<QString> &chosen)
{
    // Callers tell a cancel by the name they set before the dialog, so a cancel must keep it.
    if (chosen)
        m_dlgFileName = *chosen;
}

QStringList nameFiltersFromFilterText(const QString &filter)
{
    QStringList nameFilters;
    if (filter.isEmpty())
        return nameFilters;

    const QStringList parts = filter.split(u'|');
    // A description left without a pattern list at the end would match nothing: it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &piece : parts.at(i + 1).split(u';')) {
            const QString pattern = piece.trimmed();
            if (pattern.isEmpty())
                continue;
            // "*.*" means every file; Qt would ask for a dot in the name.
            patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            continue;
        const QString description = parts.at(i).trimmed();
        const QString patternList = patterns.join(u' ');
        nameFilters.append(description.isEmpty()
                               ? patternList
                               : description + QLatin1String(" (") + patternList + u')');
    }
    return nameFilters;
}
