#include "engine/CopyPlan.h"

#include <QMutexLocker>
#include <QStringView>

namespace {

bool isListMode(CopyMode mode)
{
    return mode == CopyMode::ListFlat || mode == CopyMode::ListFolders;
}

// An empty line of the list makes no copy.
qint64 listedNameCount(const NameListText &text)
{
    qint64 count = 0;
    qsizetype position = 0;
    forEachName(text, position, [&count](QStringView name) {
        count += name.isEmpty() ? 0 : 1;
        return true;
    });
    return count;
}

} // namespace

QString copyNumber(qint64 n)
{
    // Through the unsigned value, so that the most negative number has a magnitude too.
    const quint64 magnitude = n < 0 ? 0 - quint64(n) : quint64(n);
    return QString::number(magnitude);
}

qint64 plannedCopyCount(const CopyRequest &request)
{
    if (isListMode(request.mode))
        return listedNameCount(request.nameList);
    return qMax<qint64>(request.copyCount, 0);
}

CopyPlan::CopyPlan(const CopyRequest &request)
    : m_request(request), m_list(isListMode(request.mode)), m_size(plannedCopyCount(request))
{
    // Windows drops a trailing dot from file names; so do we, so copies carry the names shown.
    if (!request.sourceExtension.isEmpty())
        m_extension = u'.' + request.sourceExtension;
    m_firstNumber = request.mode == CopyMode::NumberedFoldersKeepName ? 1 : request.startNumber;
}

QString CopyPlan::unendedLine() const
{
    if (!m_list)
        return QString();
    const qsizetype lastBreak = m_request.nameList.lastIndexOf(kCrLf);
    return lastBreak < 0 ? m_request.nameList : m_request.nameList.mid(lastBreak + kCrLf.size());
}

bool CopyPlan::take(PlannedCopy &copy)
{
    return m_list ? takeListed(copy) : takeNumbered(copy);
}

bool CopyPlan::takeNumbered(PlannedCopy &copy)
{
    const qint64 index = m_nextIndex.fetch_add(1, std::memory_order_relaxed);
    if (index >= m_size)
        return false;
    copy.index = index;
    copy.folder = m_request.prefix + copyNumber(m_firstNumber + index) + m_request.suffix;
    switch (m_request.mode) {
    case CopyMode::NumberedFolders:
        copy.hasFolder = true;
        copy.fileName = copy.folder + m_extension;
        break;
    case CopyMode::NumberedFoldersKeepName:
        copy.hasFolder = true;
        copy.fileName = m_request.sourceFileName;
        break;
    default:
        copy.hasFolder = false;
        copy.fileName = copy.folder + m_extension;
        copy.folder.clear();
        break;
    }
    return true;
}

bool CopyPlan::takeListed(PlannedCopy &copy)
{
    QStringView name;
    {
        const QMutexLocker locker(&m_listLock);
        bool found = false;
        forEachName(m_request.nameList, m_listPosition, [&](QStringView next) {
            if (next.isEmpty())
                return true;
            name = next;
            found = true;
            return false;
        });
        if (!found)
            return false;
        copy.index = m_listIndex++;
    }
    copy.fileName = name.toString();
    copy.hasFolder = m_request.mode == CopyMode::ListFolders;
    // The folder part is the name before its first dot: all of it without one, empty when the
    // name begins with a dot (the copy then lands in the output folder itself).
    copy.folder = copy.hasFolder ? copy.fileName.left(copy.fileName.indexOf(u'.')) : QString();
    return true;
}
