#include "linux/MadeFiles.h"

#include "engine/NameCollisions.h"

#include <QHashFunctions>

namespace {

constexpr std::size_t kFirstSlots = 1024;

// The slot to look at first; the table's size is a power of two.
std::size_t home(std::uint32_t key, std::size_t tableSize)
{
    return (key * 0x9E3779B1u) & (tableSize - 1);
}

} // namespace

std::uint32_t MadeFiles::key(const QString &path)
{
    const std::uint64_t h = qHash(foldedName(path), 0x632BE59Bu);
    const auto folded = std::uint32_t(h ^ (h >> 32));
    return folded ? folded : 1; // 0 marks a free slot
}

void MadeFiles::add(const QString &path)
{
    const std::uint32_t k = key(path);
    const std::lock_guard<std::mutex> lock(m_lock);
    // Filled up to seven eighths: a run's memory should barely grow with its copies, and a look
    // costs a few cache lines at most even then.
    if ((m_count + 1) * 8 > m_slots.size() * 7)
        grow();
    for (std::size_t i = home(k, m_slots.size());; i = (i + 1) & (m_slots.size() - 1)) {
        if (m_slots[i] == k)
            return;
        if (m_slots[i] == 0) {
            m_slots[i] = k;
            ++m_count;
            return;
        }
    }
}

bool MadeFiles::contains(const QString &path) const
{
    const std::uint32_t k = key(path);
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_slots.empty())
        return false;
    for (std::size_t i = home(k, m_slots.size());; i = (i + 1) & (m_slots.size() - 1)) {
        if (m_slots[i] == k)
            return true;
        if (m_slots[i] == 0)
            return false;
    }
}

void MadeFiles::clear()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::uint32_t>().swap(m_slots);
    m_count = 0;
}

void MadeFiles::grow()
{
    std::vector<std::uint32_t> old(m_slots.empty() ? kFirstSlots : m_slots.size() * 2, 0);
    old.swap(m_slots);
    for (const std::uint32_t k : old) {
        if (k == 0)
            continue;
        std::size_t i = home(k, m_slots.size());
        while (m_slots[i] != 0)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = k;
    }
}
