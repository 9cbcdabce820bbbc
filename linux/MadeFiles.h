#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

// The names that one run has made files under, as a file system that folds case and composition
// would see them, so that a copy that replaces one of them can tell: two names that the file
// system takes for one ("a" and "A" on a stick), or one name twice. By name rather than by the
// file's identity, since some such file systems give each spelling its own. Four bytes a name,
// since a run may make a great many; a name that only shares those four bytes with one of them
// is taken for it, about once in a thousand million. Safe to use from several threads at once.
class MadeFiles
{
public:
    void add(const QString &path);
    bool contains(const QString &path) const;
    void clear();

private:
    static std::uint32_t key(const QString &path);
    void grow();

    mutable std::mutex m_lock;
    std::vector<std::uint32_t> m_slots; // open addressing; 0 marks a free slot
    std::size_t m_count = 0;
};
