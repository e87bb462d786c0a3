// The table of the standings window: one row per award that has something to count by, with its
// figures as the counting brings them, and the view over it that sorts by any column and filters
// by number or name and by "only awards still open".
//
// Invariants:
//   1. The rows are the awards in the order the counting was given them (award numbers rising);
//      a row not yet counted shows its number, name, unit and points needed, its figures empty.
//   2. Sorting the column "Stand" in descending order gives the order of SortByCloseness;
//      every other column sorts by its value (numbers as numbers), then by award number.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <vector>

#include "userlog/standings.h"

enum StandingsColumn {
  kColNr,
  kColName,
  kColUnit,
  kColWorked,
  kColConfirmed,
  kColGoal,
  kColMissing,
  kColShare,
  kColSubmitted,  // the contacts marked submitted for the award (userlog/awardmarks.h)
  kStandingsColumns
};

class StandingsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The role that sorts (a number or a text); the bar's role gives the share of the goal.
  static constexpr int kSortRole = Qt::UserRole + 1;
  // The bar: a list of the confirmed and the worked share of the points needed (0..1).
  static constexpr int kBarRole = Qt::UserRole + 2;

  explicit StandingsModel(QObject* parent) : QAbstractTableModel(parent) {}

  // The awards to count: every row uncounted.
  void Reset(const std::vector<AwardToCount>& awards);
  // The figures of row `row` have come.
  void SetCounted(size_t row, const AwardStanding& line);
  // Tells the views that rows first..last changed (after a group of SetCounted).
  void Changed(size_t first, size_t last);

  const AwardStanding& Line(int row) const { return lines_[size_t(row)]; }
  bool IsCounted(int row) const { return counted_[size_t(row)]; }
  size_t CountedRows() const { return countedRows_; }
  // The counted lines, in the order of the rows.
  const std::vector<AwardStanding>& Lines() const { return lines_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

 private:
  QVariant Display(const AwardStanding& s, bool counted, int column) const;
  std::vector<AwardStanding> lines_;
  std::vector<bool> counted_;
  size_t countedRows_ = 0;
};

class StandingsFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit StandingsFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

  // Rows whose number begins with the text or whose name holds it (any case); empty: all.
  void SetText(const QString& text);
  // Only the awards still open (StillOpen); rows not yet counted stay until they are.
  void SetOnlyOpen(bool only);

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  StandingsModel* Source() const;
  QString text_;
  bool onlyOpen_ = false;
};

// The bar of the column "Stand": the confirmed share of the points needed in the caption colour,
// the worked share beside it lighter, the percentage over it.
class StandingsBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};
