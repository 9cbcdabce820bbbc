#include "engine/ClosingMessage.h"

#include <QStringList>

#include <cerrno>

namespace {

// Russian nouns after a number: one form for 1, 21, 31 …, and one for the rest, in the genitive
// ("из 21 копии", "из 40 копий").
QString copiesGenitive(qint64 n)
{
    return n % 10 == 1 && n % 100 != 11 ? QStringLiteral("копии") : QStringLiteral("копий");
}

// A noun after a number in the nominative: `one` for 1, 21 …, `few` for 2–4, 22–24 …, `many`
// for the rest ("1 копия", "3 копии", "12 копий").
QString nominative(qint64 n, const QString &one, const QString &few, const QString &many)
{
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    if (last == 1 && lastTwo != 11)
        return one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return few;
    return many;
}

QString copiesNominative(qint64 n)
{
    return nominative(n, QStringLiteral("копия"), QStringLiteral("копии"), QStringLiteral("копий"));
}

QString filesNominative(qint64 n)
{
    return nominative(n, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов"));
}

// A name from a list may be as long as a path; the box shows its two ends.
QString shownName(const QString &name)
{
    constexpr qsizetype kLongest = 60;
    if (name.size() <= kLongest)
        return name;
    qsizetype head = kLongest / 2;
    qsizetype tail = name.size() - (kLongest - head - 1);
    // Never split a character that takes two UTF-16 units.
    if (name.at(head - 1).isHighSurrogate())
        --head;
    if (name.at(tail).isLowSurrogate())
        ++tail;
    return name.left(head) + u'…' + name.mid(tail);
}

QString quoted(const QString &name)
{
    return u'«' + isolatedName(shownName(name)) + u'»';
}

// "N из M копий", and where to, when anything was made. Where names fell together, the copies
// made are fewer files, and the count is of files: "3 файла из 5 копий".
QString madeOf(const CopyRequest &request, const CopyOutcome &outcome)
{
    const QString made = outcome.fellTogether > 0
        ? QStringLiteral("%1 %2").arg(groupedNumber(outcome.files()),
                                      filesNominative(outcome.files()))
        : groupedNumber(outcome.made);
    QString text = QStringLiteral("%1 из %2 %3")
                       .arg(made, groupedNumber(outcome.planned), copiesGenitive(outcome.planned));
    if (outcome.made > 0)
        text += QStringLiteral(" в ") + isolatedName(request.outputFolder);
    return text;
}

QString writtenOf(const CopyRequest &request, const CopyOutcome &outcome)
{
    return QStringLiteral("Записано ") + madeOf(request, outcome);
}

QString failureLine(const CopyFailure &failure)
{
    return quoted(failure.name) + QStringLiteral(": ") + failureReason(failure.status);
}

void addFailures(QStringList &lines, const CopyOutcome &outcome)
{
    if (outcome.failed == 0)
        return;
    lines << QStringLiteral("Не записаны:");
    for (const CopyFailure &failure : outcome.failures)
        lines << failureLine(failure);
    const qint64 more = outcome.failed - outcome.failures.size();
    if (more > 0)
        lines << QStringLiteral("и ещё %1 %2").arg(groupedNumber(more), copiesNominative(more));
}

// Names that the file system took for one, so that a later copy replaced an earlier one.
void addFellTogether(QStringList &lines, const CopyOutcome &outcome)
{
    if (outcome.fellTogether == 0)
        return;
    lines << QStringLiteral("Этот диск не различает некоторые имена, и копия под таким именем "
                            "заменила записанную раньше:");
    for (const ReplacedCopy &copy : outcome.fellTogetherNames) {
        lines << (copy.earlier.isEmpty()
                      ? quoted(copy.name)
                      : quoted(copy.earlier) + QStringLiteral(" и ") + quoted(copy.name));
    }
    const qint64 more = outcome.fellTogether - outcome.fellTogetherNames.size();
    if (more > 0)
        lines << QStringLiteral("и ещё %1 %2").arg(groupedNumber(more), copiesNominative(more));
}

QString systemReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("нет места на диске");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет доступа");
    case ENOENT:
        return QStringLiteral("нет такой папки");
    case EISDIR:
        return QStringLiteral("на месте копии стоит папка");
    case ENOTDIR:
        return QStringLiteral("на месте папки стоит файл");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EROFS:
        return QStringLiteral("диск только для чтения");
    case EDQUOT:
        return QStringLiteral("превышена квота диска");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EFBIG:
        return QStringLiteral("файл больше, чем разрешено");
    // The rarer ones: the program speaks Russian whatever the locale, and the system's own
    // texts would come in English under a C locale.
    case EMFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENFILE:
        return QStringLiteral("в системе открыто слишком много файлов");
    case ENOMEM:
    case ENOBUFS:
        return QStringLiteral("не хватает памяти");
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("связь с диском прервана");
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ECONNREFUSED:
        return QStringLiteral("сеть или сервер недоступны");
    case ETIMEDOUT:
        return QStringLiteral("диск не ответил вовремя");
    case ESTALE:
        return QStringLiteral("файл изменён или удалён на сервере");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("устройство недоступно");
    case ENOMEDIUM:
        return QStringLiteral("в устройстве нет носителя");
    case ETXTBSY:
        return QStringLiteral("файл занят запущенной программой");
    case EBUSY:
        return QStringLiteral("файл или диск занят");
    case ELOOP:
        return QStringLiteral("символические ссылки на пути образуют петлю");
    case EXDEV:
        return QStringLiteral("файлы на разных дисках");
    case EINVAL:
        return QStringLiteral("диск отклонил запрос");
    case EAGAIN:
        return QStringLiteral("ресурс временно недоступен");
    case EINTR:
        return QStringLiteral("операция прервана системой");
    case EOVERFLOW:
        return QStringLiteral("файл слишком велик для этой операции");
    case EMLINK:
        return QStringLiteral("слишком много ссылок или вложенных папок");
    case ENOTEMPTY:
        return QStringLiteral("папка не пуста");
    case EEXIST:
        return QStringLiteral("файл уже существует");
    case EILSEQ:
        return QStringLiteral("недопустимые символы в имени");
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case ENOSYS:
    case ENOTTY:
        return QStringLiteral("диск не поддерживает эту операцию");
    case EBADF:
        return QStringLiteral("файл закрыт раньше времени");
    case EUCLEAN:
    case EBADMSG:
        return QStringLiteral("файловая система повреждена");
    case EREMOTEIO:
        return QStringLiteral("ошибка ввода-вывода на удалённом устройстве");
    case ENOLCK:
    case EDEADLK:
        return QStringLiteral("файл заблокирован");
    case ECANCELED:
        return QStringLiteral("операция отменена системой");
    case 0:
        return QStringLiteral("неизвестная ошибка");
    default:
        // The number first, in Russian, so that the sentence reads whatever the locale; the
        // system's words after it for whoever looks the error up.
        return QStringLiteral("системная ошибка %1 (%2)").arg(error).arg(qt_error_string(error));
    }
}

} // namespace

QString isolatedName(const QString &name)
{
    if (name.isEmpty())
        return name; // nothing to set apart, and no invisible marks left in a text
    QString shown = name;
    for (QChar &c : shown) {
        const char16_t u = c.unicode();
        const bool control = u == 0x061C || u == 0x200E || u == 0x200F ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        // A line or paragraph break ends an isolate, and a folder's name may hold one.
        const bool lineBreak = (u >= 0x000A && u <= 0x000D) || (u >= 0x001C && u <= 0x001E) ||
            u == 0x0085 || u == 0x2028 || u == 0x2029;
        if (control || lineBreak)
            c = QChar::ReplacementCharacter;
    }
    return QChar(0x2068) + shown + QChar(0x2069);
}

QString failureReason(const FileStatus &status)
{
    switch (status.problem) {
    case FileProblem::None:
        return QString();
    case FileProblem::SystemError:
        return systemReason(status.systemError);
    case FileProblem::OutsideOutputFolder:
        return QStringLiteral("имя ведёт за пределы выходной папки");
    case FileProblem::TargetIsSource:
        return QStringLiteral("это сам файл-оригинал");
    case FileProblem::SourceMissing:
        return QStringLiteral("нет файла-оригинала");
    case FileProblem::SourceNotAFile:
        return QStringLiteral("файл-оригинал — не обычный файл");
    case FileProblem::SourceChanged:
        return QStringLiteral("файл-оригинал изменился во время записи");
    case FileProblem::TargetNotAFile:
        return QStringLiteral("на месте копии стоит не обычный файл");
    case FileProblem::OutputFolderGone:
        return QStringLiteral("выходная папка удалена");
    case FileProblem::NameNotAllowed:
        return QStringLiteral("недопустимое имя для этого диска");
    case FileProblem::Cancelled:
    case FileProblem::Held: // put in place or dropped before any message
        return QStringLiteral("запись прервана");
    case FileProblem::NotOnDevice:
        return QStringLiteral("не сохранена на диске: ") + systemReason(status.systemError);
    case FileProblem::NoFreeInodes:
        return QStringLiteral("на диске не осталось места для новых файлов");
    case FileProblem::DifferentOnDevice:
        return QStringLiteral("на носителе другие данные (носитель неисправен или поддельный)");
    case FileProblem::UnreadableOnDevice:
        return QStringLiteral("не читается с носителя");
    }
    return QStringLiteral("неизвестная ошибка");
}

QString closingMessage(const CopyRequest &request, const CopyOutcome &outcome)
{
    QStringList lines;
    if (outcome.writeOut.problem == FileProblem::Cancelled) {
        // The copies exist, but the system may still hold them in memory: a medium pulled out
        // now would lose them, and the user must hear that rather than "written".
        lines << QStringLiteral("Ожидание записи на диск прервано. Создано ") +
                madeOf(request, outcome) +
                QStringLiteral(", но они, возможно, ещё не сохранены на диске.")
              << QStringLiteral("Не извлекайте носитель и не выключайте компьютер, пока система не "
                                "закончит запись.");
        addFailures(lines, outcome);
    } else if (!outcome.writeOut.ok()) {
        lines << QStringLiteral("Ошибка. Копии не удалось записать на диск: ") +
                failureReason(outcome.writeOut);
        if (outcome.made > 0)
            lines << QStringLiteral("Создано ") + madeOf(request, outcome) +
                    QStringLiteral(", но на диске они могут быть неполными или отсутствовать.");
        addFailures(lines, outcome);
    } else if (outcome.checkStopped) {
        // On the device, but not all of them read back: those not checked may hold other bytes.
        lines << QStringLiteral("Проверка копий прервана. ") + writtenOf(request, outcome) +
                QStringLiteral(", из них проверено %1.").arg(groupedNumber(outcome.checked));
        addFailures(lines, outcome);
    } else if (outcome.noOutputFolder) {
        lines << kNoneWrittenText << QStringLiteral("Не выбрана выходная папка");
    } else if (outcome.allMade() && outcome.fellTogether > 0) {
        lines << writtenOf(request, outcome);
    } else if (outcome.allMade()) {
        lines << kAllWrittenText + isolatedName(request.outputFolder);
    } else if (outcome.stopped()) {
        lines << QStringLiteral("Запись остановлена. ") + writtenOf(request, outcome);
        addFailures(lines, outcome);
    } else if (outcome.made == 0) {
        lines << kNoneWrittenText;
        if (!outcome.failures.isEmpty())
            lines << failureLine(outcome.failures.first());
    } else {
        lines << QStringLiteral("Ошибка. ") + writtenOf(request, outcome);
        addFailures(lines, outcome);
    }
    if (outcome.mediumFaulty)
        lines << QStringLiteral("Носитель, по-видимому, неисправен или поддельный: ни одна копия "
                                "не прочиталась с него такой, какой была записана.");
    addFellTogether(lines, outcome);
    if (!outcome.unendedLine.isEmpty())
        lines << QStringLiteral("Последняя строка %1 пропущена: она не завершена нажатием Enter")
                     .arg(quoted(outcome.unendedLine));
    return lines.join(u'\n');
}
