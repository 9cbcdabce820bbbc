#include "linux/AccessList.h"

#include <cerrno>
#include <cstdint>

namespace {

constexpr const char *kAccessList = "system.posix_acl_access";

// The list as the kernel gives it: a version, then entries of a tag, permissions and an id, all
// little-endian (linux/posix_acl_xattr.h).
constexpr std::uint32_t kListVersion = 2;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;
constexpr std::uint16_t kOwningGroup = 0x04; // ACL_GROUP_OBJ
constexpr std::uint16_t kMask = 0x10; // ACL_MASK

std::uint32_t littleEndian(const char *bytes, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i > 0; --i)
        value = (value << 8) | std::uint8_t(bytes[i - 1]);
    return value;
}

// The group bits that the owning group really has under the list: its own entry's, within the
// mask. A list that cannot be read leaves no group bits at all, which grants nothing too much.
mode_t owningGroupBits(const QByteArray &list)
{
    if (list.size() < qsizetype(kHeaderSize) || littleEndian(list.constData(), 4) != kListVersion ||
        (std::size_t(list.size()) - kHeaderSize) % kEntrySize != 0)
        return 0;
    mode_t group = 0;
    mode_t mask = 07;
    for (qsizetype at = kHeaderSize; at < list.size(); at += kEntrySize) {
        const char *entry = list.constData() + at;
        const auto tag = std::uint16_t(littleEndian(entry, 2));
        const auto perm = mode_t(littleEndian(entry + 2, 2) & 07);
        if (tag == kOwningGroup)
            group = perm;
        else if (tag == kMask)
            mask = perm;
    }
    return (group & mask) << 3;
}

} // namespace

SourceAccess sourceAccess(LinuxSyscalls &sys, int sourceFd, mode_t mode)
{
    SourceAccess access;
    access.mode = mode & 0777;
    QByteArray list(256, Qt::Uninitialized);
    ssize_t size = sys.getAttribute(sourceFd, kAccessList, list.data(), size_t(list.size()));
    if (size < 0 && errno == ERANGE) {
        size = sys.getAttribute(sourceFd, kAccessList, nullptr, 0);
        if (size > 0) {
            list.resize(qsizetype(size));
            size = sys.getAttribute(sourceFd, kAccessList, list.data(), size_t(list.size()));
        }
    }
    // No list (ENODATA), or a file system that keeps none: the mode says it all.
    if (size <= 0)
        return access;
    list.resize(qsizetype(size));
    access.list = list;
    access.mode = (access.mode & ~mode_t(0070)) | owningGroupBits(list);
    return access;
}

void giveAccess(LinuxSyscalls &sys, int targetFd, const SourceAccess &access)
{
    // Where the list cannot be given (a stick's file system keeps none), the copy keeps the bits
    // it has: the named users and groups lose their access, nobody gains any.
    if (!access.list.isEmpty())
        sys.setAttribute(targetFd, kAccessList, access.list.constData(),
                         size_t(access.list.size()));
}
