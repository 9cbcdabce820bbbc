#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The names that one run has made files under, as a file system that folds case and composition
// would see them, so that a copy that replaces one of them can tell: two names that the file
// system takes for one ("a" and "A" on a stick), or one name twice. By name rather than by the
// file's identity, since some such file systems give each spelling its own. Names are told
// apart by their whole folded text, never by a hash alone: a file from before the run that only
// shares a hash with a name of the run is not one of the run's. Kept small, since a run may make
// a great many: each name after the first as the bytes in which it differs from the first (a
// run's names share their folder and most of their spelling), found through a table of five
// bytes a slot. Safe to use from several threads at once.
class MadeFiles
{
public:
    // The key by which a folded name is looked for; tests give one under which names collide.
    using KeyOf = std::uint32_t (*)(QByteArrayView folded);

    explicit MadeFiles(KeyOf keyOf = nullptr);

    void add(const QString &path);
    bool contains(const QString &path) const;
    void clear();

private:
    std::uint32_t keyOf(QByteArrayView folded) const;
    // The slot that holds the name, or the free slot where it would go.
    std::size_t find(std::uint32_t key, QByteArrayView folded) const;
    bool holds(std::uint32_t ref, QByteArrayView folded) const;
    QByteArray nameAt(std::uint32_t ref) const;
    std::optional<std::uint32_t> store(QByteArrayView folded); // where it was put
    void grow();

    const KeyOf m_keyOf;
    mutable std::mutex m_lock;
    // Open addressing, a power of two in size. A slot's tag is a byte of its name's key (0 for a
    // free slot), so that a name is read only where the tags agree; its ref is where the name's
    // bytes are, a chunk's number and an offset in it.
    std::vector<std::uint8_t> m_tags;
    std::vector<std::uint32_t> m_refs;
    std::size_t m_count = 0;
    QByteArray m_first; // the first name stored, in full: the others are kept as changes to it
    std::vector<std::unique_ptr<char[]>> m_chunks; // the names' bytes, in pieces that never move
    std::size_t m_chunkUsed = 0; // bytes used of the last chunk
};
