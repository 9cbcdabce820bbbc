#include "linux/DataCopier.h"

#include "linux/SyscallHelpers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr off_t kMiB = off_t(1) << 20;
constexpr off_t kFirstPiece = kMiB;
constexpr off_t kSmallestPiece = kMiB / 4;
// From the page cache such a piece takes well under a millisecond. The piece in hand when the
// kernel first holds the writer to the disk's pace is as slow as the hold: 16 MiB took 1.8 s here
// at the hardest, while the progress bar and a stop waited for its end; 2 MiB take an eighth of
// that at most.
constexpr off_t kLargestPiece = 2 * kMiB;
constexpr size_t kBufferSize = size_t(1) << 20;
// A piece that takes less grows, one that takes more shrinks.
constexpr auto kQuickPiece = std::chrono::milliseconds(10);
constexpr auto kSlowPiece = std::chrono::milliseconds(40);

DataWay nextWay(DataWay way)
{
    switch (way) {
    case DataWay::Clone:
        return DataWay::CopyRange;
    case DataWay::CopyRange:
        return DataWay::SendFile;
    default:
        return DataWay::ReadWrite;
    }
}

} // namespace

void DataCopier::report(off_t bytes)
{
    if (m_control && bytes > 0)
        m_control->bytesWritten(qint64(bytes));
}

FileStatus DataCopier::copy(const SourceView &source, int targetFd)
{
    if (source.size <= 0)
        return FileStatus::success();
    if (source.bytes)
        return writeHeld(source, targetFd);

    DataWay way = m_firstWay.load(std::memory_order_relaxed);
    off_t offset = 0;
    off_t reported = 0;
    // Where the data that is being copied ends; beyond it lies a hole, or the end.
    off_t dataEnd = source.sparse ? 0 : source.size;
    off_t piece = kFirstPiece;
    while (offset < source.size) {
        if (cancelled())
            return FileStatus::of(FileProblem::Cancelled);
        // A clone shares whole ranges, holes included, so it needs no search for the data.
        if (way != DataWay::Clone && offset >= dataEnd) {
            const off_t data = m_sys.seekFd(source.fd, offset, SEEK_DATA);
            if (data < 0 && errno != ENXIO) {
                if (errno != EINVAL)
                    return FileStatus::fromErrno(errno);
                dataEnd = source.size; // no way to find holes here: copy it all
                continue;
            }
            if (data < 0 || data >= source.size) {
                offset = source.size; // nothing but a hole up to the end
                break;
            }
            const off_t hole = m_sys.seekFd(source.fd, data, SEEK_HOLE);
            offset = data;
            dataEnd = hole < 0 ? source.size : std::min(hole, source.size);
        }
        const off_t length =
            std::min(piece, way == DataWay::Clone ? source.size - offset : dataEnd - offset);
        const auto started = Clock::now();
        const DataWay before = way;
        const Transfer moved = transfer(way, source, targetFd, offset, length);
        if (!moved.status)
            return moved.status;
        if (moved.bytes == 0 && way != before)
            continue; // refused before any byte moved: the new way may need the holes found
        const auto took = Clock::now() - started;
        offset += length;
        report(offset - reported);
        reported = offset;
        if (took < kQuickPiece && length == piece) {
            piece = std::min(piece * 2, kLargestPiece);
        } else {
            // Down to the size that would have taken no longer than a slow piece at once: a
            // writer that the kernel holds back stays held for a while.
            for (auto expected = took; expected > kSlowPiece && piece > kSmallestPiece;
                 expected /= 2)
                piece = std::max(piece / 2, kSmallestPiece);
        }
    }
    if (source.sparse && m_sys.truncateFd(targetFd, source.size) != 0)
        return FileStatus::fromErrno(errno); // a hole at the end is there only by the size
    report(source.size - reported);
    return FileStatus::success();
}

FileStatus DataCopier::writeHeld(const SourceView &source, int targetFd)
{
    if (cancelled())
        return FileStatus::of(FileProblem::Cancelled);
    if (const FileStatus status = writeAll(targetFd, source.bytes, size_t(source.size), 0); !status)
        return status;
    report(source.size);
    return FileStatus::success();
}

// Copies one piece whole, falling back to a slower way where the file system refuses a faster
// one; `way` keeps the way that worked for the pieces after this one. Gives the bytes moved: the
// whole length, or 0 when the way changed before the first byte; or the failure.
DataCopier::Transfer DataCopier::transfer(DataWay &way, const SourceView &source, int targetFd,
                                          off_t offset, off_t length)
{
    off_t done = 0;
    while (done < length) {
        off_t sourceOffset = offset + done;
        off_t targetOffset = sourceOffset;
        const size_t want = size_t(length - done);
        ssize_t n = -1;
        switch (way) {
        case DataWay::Clone:
            // Cloned ranges must end on a block boundary or at the source's end; the pieces do.
            n = m_sys.cloneRange(targetFd, source.fd, sourceOffset, off_t(want)) == 0
                ? ssize_t(want)
                : -1;
            break;
        case DataWay::CopyRange:
            n = m_sys.copyRange(source.fd, &sourceOffset, targetFd, &targetOffset, want);
            break;
        case DataWay::SendFile:
            // sendfile writes at the file position, which only this copy moves.
            if (m_sys.seekFd(targetFd, targetOffset, SEEK_SET) != targetOffset)
                return {0, FileStatus::fromErrno(errno)};
            n = m_sys.sendFile(targetFd, source.fd, &sourceOffset, want);
            break;
        case DataWay::ReadWrite:
            return {length, readWrite(source, targetFd, offset + done, length - done)};
        }
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && !refusesCopyWay(errno))
            return {0, FileStatus::fromErrno(errno)};
        // Refused, or an early end that the next way will confirm or not. A clone refused after
        // its first piece only met a range it cannot share; the data still goes on the next way.
        const bool refused = n < 0 && (way != DataWay::Clone || offset + done == 0);
        way = nextWay(way);
        if (refused) {
            DataWay expected = m_firstWay.load(std::memory_order_relaxed);
            while (expected < way &&
                   !m_firstWay.compare_exchange_weak(expected, way, std::memory_order_relaxed)) { }
        }
        if (done == 0)
            return {0, FileStatus::success()};
    }
    return {length, FileStatus::success()};
}

FileStatus DataCopier::readWrite(const SourceView &source, int targetFd, off_t offset, off_t length)
{
    if (!m_buffer)
        m_buffer.reset(new (std::nothrow) char[kBufferSize]);
    if (!m_buffer)
        return FileStatus::fromErrno(ENOMEM);
    for (off_t done = 0; done < length;) {
        const size_t want = size_t(std::min(length - done, off_t(kBufferSize)));
        const ssize_t n = m_sys.readAt(source.fd, m_buffer.get(), want, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileStatus::fromErrno(errno);
        if (n == 0) // cut short while we copied
            return FileStatus::of(FileProblem::SourceChanged);
        if (const FileStatus status = writeAll(targetFd, m_buffer.get(), size_t(n), offset + done);
            !status)
            return status;
        done += n;
    }
    return FileStatus::success();
}

FileStatus DataCopier::writeAll(int targetFd, const char *data, size_t length, off_t offset)
{
    for (size_t written = 0; written < length;) {
        const ssize_t n =
            m_sys.writeAt(targetFd, data + written, length - written, offset + off_t(written));
        if (n > 0)
            written += size_t(n);
        else if (n == 0)
            return FileStatus::fromErrno(EIO);
        else if (errno != EINTR)
            return FileStatus::fromErrno(errno);
    }
    return FileStatus::success();
}

FileStatus DataCopier::compare(const SourceView &source, int targetFd)
{
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(kBufferSize);
    constexpr size_t kHalf = kBufferSize / 2;
    char *const fromSource = m_buffer.get();
    char *const fromCopy = fromSource + kHalf;
    for (off_t offset = 0; offset < source.size;) {
        if (cancelled())
            return FileStatus::of(FileProblem::Cancelled);
        const size_t length = size_t(std::min(source.size - offset, off_t(kHalf)));
        if (const FileStatus status = readAll(source.fd, fromSource, length, offset); !status)
            return status;
        if (const FileStatus status = readAll(targetFd, fromCopy, length, offset); !status)
            return status;
        if (std::memcmp(fromSource, fromCopy, length) != 0)
            return FileStatus::of(FileProblem::SourceChanged);
        offset += off_t(length);
    }
    return FileStatus::success();
}

// Reads the whole length; a file that ends before it was cut short meanwhile.
FileStatus DataCopier::readAll(int fd, char *data, size_t length, off_t offset)
{
    for (size_t done = 0; done < length;) {
        const ssize_t n = m_sys.readAt(fd, data + done, length - done, offset + off_t(done));
        if (n > 0)
            done += size_t(n);
        else if (n == 0)
            return FileStatus::of(FileProblem::SourceChanged);
        else if (errno != EINTR)
            return FileStatus::fromErrno(errno);
    }
    return FileStatus::success();
}
