#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include <sys/stat.h>

// The files that one run has made, by their identity on the device, so that a copy that replaces
// one of them can tell: two names that the file system takes for one ("a" and "A" on a stick).
// Four bytes a file, since a run may make a great many; a file that only shares those four
// bytes with one of them is taken for it, about once in a thousand million. Safe to use from
// several threads at once.
class MadeFiles
{
public:
    void add(const struct stat &file);
    bool contains(const struct stat &file) const;
    void clear();

private:
    static std::uint32_t key(const struct stat &file);
    void grow();

    mutable std::mutex m_lock;
    std::vector<std::uint32_t> m_slots; // open addressing; 0 marks a free slot
    std::size_t m_count = 0;
};
