/*
 * Sums buckets or finished rows into one row per id. row() finds or creates the row through
 * m_slots, a linearly probed table of hashes and indexes into m_rows, and the callers change the
 * row it returns. grow() keeps the table at most half full, and take() empties both so the fold
 * can be used again.
 */
#include "Tallyvane/Bandwidth/AppRowFold.h"

#include <utility>

#include "BandwidthCore/AppGrouper.h"
#include "BandwidthCore/Retention.h"

namespace tallyvane {

namespace {

// FNV-1a: the ids are short, so a plain byte loop beats the library's general hash here.
std::uint64_t rowIdHash(std::string_view text)
{
    std::uint64_t hash = 14'695'981'039'346'656'037ull;
    for (const char c : text) {
        // The cast keeps a negative char from being sign-extended over the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1'099'511'628'211ull;
    }
    return hash;
}

AppBandwidth firstRowOf(const ActivityBucket& bucket)
{
    AppBandwidth row;
    row.id = bucket.id;
    row.processName = bucket.name;
    row.displayName = AppGrouper::displayName(bucket.name);
    row.pid = bucket.pid;
    return row;
}

// The bytes start at zero because add() then adds the source's own; copied along, 500 would become
// 1,000.
AppBandwidth firstRowOf(const AppBandwidth& row)
{
    AppBandwidth copy = row;
    copy.download24h = 0;
    copy.upload24h = 0;
    return copy;
}

} // namespace

AppRowFold::AppRowFold()
    : m_slots(kFirstSlots)
{
}

void AppRowFold::add(const ActivityBucket& bucket)
{
    auto& target = row(bucket.id, bucket);
    target.download24h = Retention::saturatingAdd(target.download24h, bucket.download);
    target.upload24h = Retention::saturatingAdd(target.upload24h, bucket.upload);
}

void AppRowFold::add(const AppBandwidth& source)
{
    auto& target = row(source.id, source);
    target.download24h = Retention::saturatingAdd(target.download24h, source.download24h);
    target.upload24h = Retention::saturatingAdd(target.upload24h, source.upload24h);
}

// The row stays at zero when its last bucket leaves, so the indexes in the slots remain valid.
void AppRowFold::subtract(const ActivityBucket& bucket)
{
    auto& target = row(bucket.id, bucket);
    target.download24h -= bucket.download;
    target.upload24h -= bucket.upload;
}

std::vector<AppBandwidth> AppRowFold::take()
{
    // The slots index into m_rows, so both are emptied together.
    m_slots.assign(kFirstSlots, {});
    return std::exchange(m_rows, {});
}

// The reference holds until the next new row, when m_rows may move.
template <class First> AppBandwidth& AppRowFold::row(std::string_view id, const First& first)
{
    const std::uint64_t hash = rowIdHash(id);
    // The mask replaces a modulo because the size is a power of two: with 128 slots, 127 is
    // followed by 0. Empty slots are always left, so the probe ends.
    for (std::size_t at = hash & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
        Slot& slot = m_slots[at];
        if (slot.row == kEmpty) {
            slot = { hash, m_rows.size() };
            m_rows.push_back(firstRowOf(first));
            // The 65th row widens 128 slots to 256, since 65 * 2 exceeds 128.
            if (m_rows.size() * 2 > m_slots.size())
                grow();
            return m_rows.back();
        }
        if (slot.hash == hash && m_rows[slot.row].id == id)
            return m_rows[slot.row];
    }
}

void AppRowFold::grow()
{
    std::vector<Slot> wider(m_slots.size() * 2);
    for (const Slot& slot : m_slots) {
        if (slot.row == kEmpty)
            continue;
        // The wider mask gives new places; the kept hash spares reading the ids, and they are
        // known to differ.
        std::size_t at = slot.hash & (wider.size() - 1);
        while (wider[at].row != kEmpty)
            at = (at + 1) & (wider.size() - 1);
        wider[at] = slot;
    }
    m_slots = std::move(wider);
}

} // namespace tallyvane
