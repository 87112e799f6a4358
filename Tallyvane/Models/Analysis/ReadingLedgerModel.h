#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <vector>

#include "Tallyvane/Models/Analysis/ReadingTables.h"

namespace tallyvane {

// The reading ledger as a table model: the page's visible rows, newest fetch first. Cells are
// formatted when the view asks for them, so a 30-day history of every provider costs one list of
// row references per redraw. The rows must outlive the model (the page's retained rows do).
class ReadingLedgerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ReadingLedgerModel(std::vector<const QuotaObservation*> rows, ReadingTables tables, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows other rows (another provider, a rebuild) in the same table.
    void setRows(std::vector<const QuotaObservation*> rows);
    // The cells of a shown row (0 is the newest).
    ReadingTables::LedgerRow cells(int row) const;

private:
    // The view asks for a row's cells one column at a time; the row is formatted once for all.
    const ReadingTables::LedgerRow& formatted(int row) const;

    std::vector<const QuotaObservation*> m_rows; // oldest first, as the page keeps them
    ReadingTables m_tables;
    mutable std::optional<std::pair<int, ReadingTables::LedgerRow>> m_formatted; // the last row asked for
};

} // namespace tallyvane
