/*
 * Presents a list of reading pointers as a flat, read-only Qt table in reverse order of storage. A
 * view's request reaches data(), which formats the whole row once and then picks the column's text
 * from that cached result. Replacing the rows goes through a model reset, which also has to
 * discard the cached row.
 */
#include "Tallyvane/Models/Analysis/ReadingLedgerModel.h"

#include <array>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {
// The order must match the column numbers in data(), and the length sets the column count.
constexpr std::array<const char*, 7> kLedgerTitles { "Provider", "Window", "Used", "Observed", "Fetched", "Reset",
    "Quality" };
}

ReadingLedgerModel::ReadingLedgerModel(std::vector<const QuotaObservation*> rows, ReadingTables tables, QObject* parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
    , m_tables(std::move(tables))
{
}

void ReadingLedgerModel::setRows(std::vector<const QuotaObservation*> rows)
{
    // The cache is keyed by row number alone, so without the reset below, row 0 could still show
    // the text of the former newest reading.
    beginResetModel();
    m_rows = std::move(rows);
    m_formatted.reset();
    endResetModel();
}

int ReadingLedgerModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; a valid parent is a cell, and cells have no children in a
    // table.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReadingLedgerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kLedgerTitles.size());
}

ReadingTables::LedgerRow ReadingLedgerModel::cells(int row) const
{
    // Returns a copy, so the caller's cells survive a later change of the cache.
    return formatted(row);
}

// The row must be within rowCount(). The reference lasts only until another row is formatted or
// the rows are replaced.
const ReadingTables::LedgerRow& ReadingLedgerModel::formatted(int row) const
{
    // Rows are stored oldest first and shown reversed: with five rows, row 0 reads index 4 and row
    // 4 reads index 0.
    if (!m_formatted || m_formatted->first != row)
        m_formatted.emplace(row, m_tables.ledgerRow(*m_rows[m_rows.size() - 1 - static_cast<std::size_t>(row)]));
    return m_formatted->second;
}

QVariant ReadingLedgerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const auto& row = formatted(index.row());
    const auto shown = [](const std::string& text) { return QString::fromStdString(text); };
    if (role == Qt::ToolTipRole) {
        // A provider's reset text never reads as markup.
        const auto help = [&](const std::string& text) { return TextStyles::plainToolTip(shown(text)); };
        switch (index.column()) {
        case 3:
            return help(row.observedHelp);
        case 4:
            return help(row.fetchedHelp);
        case 5:
            return help(row.resetHelp);
        default:
            return {};
        }
    }
    switch (index.column()) {
    case 0:
        return shown(row.provider);
    case 1:
        return shown(row.window);
    case 2:
        return shown(row.used);
    case 3:
        return shown(row.observed);
    case 4:
        return shown(row.fetched);
    case 5:
        return shown(row.reset);
    default:
        return shown(row.quality);
    }
}

QVariant ReadingLedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= static_cast<int>(kLedgerTitles.size()))
        return {};
    return QString::fromLatin1(kLedgerTitles[static_cast<std::size_t>(section)]);
}

} // namespace tallyvane
