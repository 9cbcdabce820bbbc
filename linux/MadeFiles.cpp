#include "linux/MadeFiles.h"

#include "engine/NameCollisions.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::size_t kFirstSlots = 1024;
// The names' bytes come in pieces of this size (a name that does not fit has one of its own);
// a name's place is its piece's number in the upper half of 32 bits, its offset in the lower.
constexpr std::size_t kChunkBytes = std::size_t(1) << 16;
constexpr std::size_t kMostChunks = std::size_t(1) << 16;

// The slot to look at first; the table's size is a power of two.
std::size_t home(std::uint32_t key, std::size_t tableSize)
{
    return (key * 0x9E3779B1u) & (tableSize - 1);
}

// A byte of the key, never 0, which marks a free slot.
std::uint8_t tagOf(std::uint32_t key)
{
    const auto tag = std::uint8_t(key >> 24);
    return tag ? tag : 1;
}

std::uint32_t hashKey(QByteArrayView folded)
{
    const std::uint64_t h = qHash(folded, 0x632BE59Bu);
    return std::uint32_t(h ^ (h >> 32));
}

// Lengths are kept in seven-bit groups: a name's lengths take a byte each, mostly.
char *putLength(char *at, std::size_t n)
{
    while (n >= 0x80) {
        *at++ = char(0x80 | (n & 0x7F));
        n >>= 7;
    }
    *at++ = char(n);
    return at;
}

const char *getLength(const char *at, std::size_t &n)
{
    n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        n |= std::size_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return at;
    }
}

constexpr std::size_t kLongestLength = (sizeof(std::size_t) * 8 + 6) / 7;

} // namespace

MadeFiles::MadeFiles(KeyOf keyOf) : m_keyOf(keyOf ? keyOf : hashKey) { }

std::uint32_t MadeFiles::keyOf(QByteArrayView folded) const
{
    return m_keyOf(folded);
}

void MadeFiles::add(const QString &path)
{
    const QByteArray folded = foldedName(path).toUtf8();
    const std::uint32_t key = keyOf(folded);
    const std::lock_guard<std::mutex> lock(m_lock);
    // Filled up to seven eighths: a run's memory should barely grow with its copies, and a look
    // costs a cache line or two even then; only a slot of the same tag has its name read.
    if ((m_count + 1) * 8 > m_tags.size() * 7)
        grow();
    const std::size_t at = find(key, folded);
    if (m_tags[at] != 0)
        return;
    // None is left out but beyond four thousand million bytes of names, which no run comes near.
    if (const std::optional<std::uint32_t> ref = store(folded)) {
        m_tags[at] = tagOf(key);
        m_refs[at] = *ref;
        ++m_count;
    }
}

bool MadeFiles::contains(const QString &path) const
{
    const QByteArray folded = foldedName(path).toUtf8();
    const std::uint32_t key = keyOf(folded);
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_tags.empty())
        return false;
    return m_tags[find(key, folded)] != 0;
}

void MadeFiles::clear()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::uint8_t>().swap(m_tags);
    std::vector<std::uint32_t>().swap(m_refs);
    m_count = 0;
    m_first = QByteArray();
    std::vector<std::unique_ptr<char[]>>().swap(m_chunks);
    m_chunkUsed = 0;
}

std::size_t MadeFiles::find(std::uint32_t key, QByteArrayView folded) const
{
    const std::uint8_t tag = tagOf(key);
    for (std::size_t i = home(key, m_tags.size());; i = (i + 1) & (m_tags.size() - 1)) {
        if (m_tags[i] == 0 || (m_tags[i] == tag && holds(m_refs[i], folded)))
            return i;
    }
}

namespace {

// A stored name: how many bytes it shares with the first name at the beginning and at the end,
// and the bytes between.
struct Stored
{
    std::size_t head = 0;
    std::size_t tail = 0;
    std::size_t own = 0;
    const char *bytes = nullptr;
};

Stored read(const char *at)
{
    Stored stored;
    at = getLength(at, stored.head);
    at = getLength(at, stored.tail);
    stored.bytes = getLength(at, stored.own);
    return stored;
}

} // namespace

bool MadeFiles::holds(std::uint32_t ref, QByteArrayView folded) const
{
    const Stored stored = read(m_chunks[ref >> 16].get() + (ref & 0xFFFF));
    const auto size = std::size_t(folded.size());
    const auto same = [](const char *a, const char *b, std::size_t n) {
        return n == 0 || std::memcmp(a, b, n) == 0;
    };
    return size == stored.head + stored.own + stored.tail &&
        same(folded.data(), m_first.constData(), stored.head) &&
        same(folded.data() + stored.head, stored.bytes, stored.own) &&
        same(folded.data() + size - stored.tail, m_first.constData() + m_first.size() - stored.tail,
             stored.tail);
}

QByteArray MadeFiles::nameAt(std::uint32_t ref) const
{
    const Stored stored = read(m_chunks[ref >> 16].get() + (ref & 0xFFFF));
    QByteArray name = m_first.left(qsizetype(stored.head));
    name.append(stored.bytes, qsizetype(stored.own));
    name.append(m_first.right(qsizetype(stored.tail)));
    return name;
}

// Numbered names keep little more than their number.
std::optional<std::uint32_t> MadeFiles::store(QByteArrayView folded)
{
    if (m_first.isEmpty())
        m_first = folded.toByteArray();
    const auto size = std::size_t(folded.size());
    const auto firstSize = std::size_t(m_first.size());
    const std::size_t head = std::size_t(
        std::mismatch(folded.begin(), folded.end(), m_first.cbegin(), m_first.cend()).first -
        folded.begin());
    const std::size_t most = std::min(size, firstSize) - head;
    std::size_t tail = 0;
    while (tail < most &&
           folded[qsizetype(size - 1 - tail)] == m_first[qsizetype(firstSize - 1 - tail)])
        ++tail;
    const std::size_t own = size - head - tail;
    const std::size_t need = 3 * kLongestLength + own;
    if (m_chunks.empty() || m_chunkUsed + need > kChunkBytes) {
        if (m_chunks.size() == kMostChunks)
            return std::nullopt;
        m_chunks.push_back(std::make_unique<char[]>(std::max(kChunkBytes, need)));
        m_chunkUsed = 0;
    }
    const auto ref = std::uint32_t(((m_chunks.size() - 1) << 16) | m_chunkUsed);
    char *at = m_chunks.back().get() + m_chunkUsed;
    at = putLength(at, head);
    at = putLength(at, tail);
    at = putLength(at, own);
    if (own > 0)
        std::memcpy(at, folded.data() + head, own);
    m_chunkUsed = std::size_t(at + own - m_chunks.back().get());
    return ref;
}

// The keys are not kept: each name's is worked out again, which a run does a few times at most.
void MadeFiles::grow()
{
    const std::size_t size = m_tags.empty() ? kFirstSlots : m_tags.size() * 2;
    std::vector<std::uint8_t> oldTags(size, 0);
    std::vector<std::uint32_t> oldRefs(size, 0);
    oldTags.swap(m_tags);
    oldRefs.swap(m_refs);
    for (std::size_t slot = 0; slot < oldTags.size(); ++slot) {
        if (oldTags[slot] == 0)
            continue;
        const std::uint32_t key = keyOf(nameAt(oldRefs[slot]));
        std::size_t i = home(key, size);
        while (m_tags[i] != 0)
            i = (i + 1) & (size - 1);
        m_tags[i] = oldTags[slot];
        m_refs[i] = oldRefs[slot];
    }
}
