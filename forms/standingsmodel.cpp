/*
 * Holds the standings table's rows and draws them. Reset lists every award as an uncounted line,
 * then SetCounted fills a row in as its figures arrive and Changed tells the views. The model
 * serves display, sort and bar values per role. StandingsFilter hides rows by text or open state
 * and sorts them, keeping uncounted rows last in the share column. StandingsBarDelegate paints the
 * share column as bars with the percentage written over them.
 */
#include "forms/standingsmodel.h"

#include <QPainter>
#include <algorithm>

#include "app/colorscheme.h"
#include "ui/qtbridge.h"

namespace {

// Indexed by column number; headerData hands these out for horizontal headers only.
const char* const kTitles[kStandingsColumns] = {"Nr",   "Name",  "zählt", "gearbeitet", "bestätigt",
                                                "Ziel", "fehlt", "Stand", "eingereicht"};

// Clamped to the goal: 150 of 100 needed gives 1.0, and no goal gives 0.
double Share(size_t n, int needed) {
  return needed > 0 ? std::min(1.0, double(n) / needed) : 0.0;
}

// The int cast truncates, so a share of 0.876 shows as "87 %".
QString Percent(const AwardStanding& s) {
  if (s.Needed <= 0) return QStringLiteral("–");
  return QStringLiteral("%1 %").arg(int(ShareOfGoal(s) * 100));
}

}  // namespace

// Every row starts as the award's uncounted line, so names and numbers show before any figure is
// known.
void StandingsModel::Reset(const std::vector<AwardToCount>& awards) {
  beginResetModel();
  lines_.clear();
  lines_.reserve(awards.size());
  for (const AwardToCount& a : awards) lines_.push_back(UncountedLine(a));
  counted_.assign(awards.size(), false);
  countedRows_ = 0;
  endResetModel();
}

// countedRows_ grows only on a row's first count, so counting a row again keeps the progress
// within the total. Emits nothing: the caller follows with Changed.
void StandingsModel::SetCounted(size_t row, const AwardStanding& line) {
  if (row >= lines_.size()) return;
  lines_[row] = line;
  if (!counted_[row]) ++countedRows_;
  counted_[row] = true;
}

// One signal spans all rows from first to last, so a batch of rows 3, 9 and 4 refreshes rows 3 to
// 4 only; callers pass the batch's first and last index.
void StandingsModel::Changed(size_t first, size_t last) {
  emit dataChanged(index(int(first), 0), index(int(last), kStandingsColumns - 1));
}

int StandingsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(lines_.size());
}

int StandingsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kStandingsColumns;
}

// Number, name, unit and goal are known before counting; the other columns show "…" until the row
// is counted, and any column not named here gets the percentage.
QVariant StandingsModel::Display(const AwardStanding& s, bool counted, int column) const {
  switch (column) {
    case kColNr:
      return s.Number;
    case kColName:
      return FromAnsi(s.Name);
    case kColUnit:
      return QString::fromStdString(s.Unit);
    case kColGoal:
      return s.Needed > 0 ? QVariant(s.Needed) : QVariant(QStringLiteral("–"));
    default:
      break;
  }
  if (!counted) return QStringLiteral("…");
  switch (column) {
    case kColWorked:
      return qulonglong(s.Answer.Worked);
    case kColConfirmed:
      return qulonglong(s.Answer.Confirmed);
    case kColMissing:
      // A negative count still needed shows as a dash.
      return StillNeeded(s) >= 0 ? QVariant(StillNeeded(s)) : QVariant(QStringLiteral("–"));
    case kColSubmitted:
      return qulonglong(s.Answer.Submitted);
    default:
      return Percent(s);
  }
}

QVariant StandingsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= lines_.size()) return {};
  const AwardStanding& s = lines_[size_t(index.row())];
  const bool counted = counted_[size_t(index.row())];
  const int column = index.column();
  if (role == Qt::DisplayRole) return Display(s, counted, column);
  if (role == Qt::ToolTipRole && column == kColName) return FromAnsi(s.Name);
  if (role == Qt::TextAlignmentRole) {
    const bool text = column == kColName || column == kColUnit;
    return int((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
  }
  // Three shares, confirmed, counting and worked; empty for uncounted rows or awards without a
  // goal, which the delegate then paints as plain text.
  if (role == kBarRole) {
    if (!counted || s.Needed <= 0) return {};
    return QVariantList{Share(s.Answer.Confirmed, s.Needed), Share(s.Counting, s.Needed),
                        Share(s.Answer.Worked, s.Needed)};
  }
  // Names sort lowercased so case does not split them; columns without a case here sort by number.
  if (role == kSortRole) {
    switch (column) {
      case kColName:
        return FromAnsi(s.Name).toLower();
      case kColUnit:
        return QString::fromStdString(s.Unit);
      case kColWorked:
        return qlonglong(s.Answer.Worked);
      case kColConfirmed:
        return qlonglong(s.Answer.Confirmed);
      case kColGoal:
        return s.Needed;
      case kColMissing:
        return StillNeeded(s);
      case kColSubmitted:
        return qlonglong(s.Answer.Submitted);
      default:
        return s.Number;
    }
  }
  return {};
}

QVariant StandingsModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kStandingsColumns)
    return {};
  return QString::fromUtf8(kTitles[section]);
}

// ---- the filter and the sort ----

StandingsModel* StandingsFilter::Source() const {
  return static_cast<StandingsModel*>(sourceModel());
}

void StandingsFilter::SetText(const QString& text) {
  text_ = text.trimmed();
  invalidateFilter();
}

void StandingsFilter::SetOnlyOpen(bool only) {
  onlyOpen_ = only;
  invalidateFilter();
}

bool StandingsFilter::filterAcceptsRow(int row, const QModelIndex&) const {
  const StandingsModel* m = Source();
  const AwardStanding& s = m->Line(row);
  // Uncounted rows stay visible until their figures show whether they are still open.
  if (onlyOpen_ && m->IsCounted(row) && !StillOpen(s)) return false;
  if (text_.isEmpty()) return true;
  // The number matches as a prefix ("12" finds 12, 120 and 1234), the name anywhere, ignoring
  // case.
  return QString::number(s.Number).startsWith(text_) ||
         FromAnsi(s.Name).contains(text_, Qt::CaseInsensitive);
}

// Uncounted rows (their figures not yet known) sort as the farthest: they stay at the end of the
// default order while the counting runs.
bool StandingsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const StandingsModel* m = Source();
  const AwardStanding& a = m->Line(left.row());
  const AwardStanding& b = m->Line(right.row());
  if (left.column() == kColShare) {
    const bool ca = m->IsCounted(left.row()), cb = m->IsCounted(right.row());
    if (ca != cb) return cb;
    // Left is less when right is closer, so the descending default puts the closest award first.
    return CloserThan(b, a);
  }
  const QVariant va = left.data(StandingsModel::kSortRole);
  const QVariant vb = right.data(StandingsModel::kSortRole);
  // Equal values fall back to the number, e.g. two awards with 5 worked keep number order.
  if (va != vb) return QVariant::compare(va, vb) == QPartialOrdering::Less;
  return a.Number < b.Number;
}

// ---- the bar ----

void StandingsBarDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const QVariantList shares = index.data(StandingsModel::kBarRole).toList();
  if (shares.size() != 3) {
    QStyledItemDelegate::paint(p, option, index);
    return;
  }
  QStyleOptionViewItem plain = option;
  initStyleOption(&plain, index);
  // The cell background is painted without text, so the text is drawn once, over the bar.
  plain.text.clear();
  QStyledItemDelegate::paint(p, plain, index);
  const QRect bar = option.rect.adjusted(3, 3, -3, -3);
  p->save();
  p->fillRect(bar, ToQColor(ShiftColor(PanelColor, 60)));
  const auto part = [&](double share) {
    return QRect(bar.left(), bar.top(), int(bar.width() * share), bar.height());
  };
  // Worked is filled first and confirmed over it from the same left edge.
  p->fillRect(part(shares[2].toDouble()), ToQColor(ButtonColor));
  p->fillRect(part(shares[0].toDouble()), ToQColor(CaptionColor));
  p->setPen(ToQColor(clBlack));
  p->drawText(bar, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
  p->restore();
}
