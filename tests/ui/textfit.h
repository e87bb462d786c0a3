// Finds the texts of a window that its widgets cut: a caption wider or taller than the room its
// widget gives it, a combo box item wider than the box's text field, a grid title or a list's
// number or date wider than its column, a popup item wider than its row. Only what is visible counts.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextDocument>

#include "ui/controls.h"
#include "ui/stringgrid.h"

namespace textfit {

// What a caption with mnemonic marks shows.
inline QString Shown(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

struct Report {
  QStringList cut;
  void Check(const QWidget* w, const QString& text, int need, int room, const char* what = "") {
    if (need <= room) return;
    cut << QStringLiteral("%1%2 \"%3\": needs %4, has %5")
               .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                              : w->objectName(),
                    QString::fromLatin1(what), text)
               .arg(need)
               .arg(room);
  }
};

inline void CheckLabel(Report& r, const QLabel* l) {
  if (l->text().isEmpty() || Qt::mightBeRichText(l->text())) return;
  const QRect room =
      l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  if (l->wordWrap()) {
    r.Check(l, l->text(), l->heightForWidth(l->width()), l->height(), " (lines)");
    return;
  }
  const QFontMetrics fm(l->font());
  const QString text = Shown(l->text());
  r.Check(l, text, fm.horizontalAdvance(text) + std::max(l->indent(), 0), room.width());
  r.Check(l, text, fm.height(), room.height(), " (height)");
}

// Push buttons keep 3 pixels of frame on either side, check boxes their box and its spacing.
inline void CheckButton(Report& r, const QAbstractButton* b) {
  const QFontMetrics fm(b->font());
  const QString text = Shown(b->text());
  if (text.isEmpty()) return;
  int chrome = 6;
  if (qobject_cast<const QCheckBox*>(b) != nullptr) {
    chrome = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
             b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
  }
  r.Check(b, text, fm.horizontalAdvance(text) + chrome, b->width());
  r.Check(b, text, fm.height(), b->height() - 2, " (height)");
}

// Speed buttons keep their 1-pixel edge; a glyph above the caption takes its height and 4.
inline void CheckSpeedButton(Report& r, const TSpeedButton* b) {
  const QFontMetrics fm(b->font());
  if (b->Caption().isEmpty()) return;
  const bool top = b->Layout == TButtonLayout::blGlyphTop && !b->GlyphSize().isEmpty();
  const int beside = !top && !b->GlyphSize().isEmpty() ? b->GlyphSize().width() + 4 : 0;
  r.Check(b, b->Caption(), beside + fm.horizontalAdvance(b->Caption()), b->width() - 2);
  const int above = top ? b->GlyphSize().height() + 4 : 0;
  r.Check(b, b->Caption(), above + fm.height(), b->height() - 2, " (height)");
}

inline void CheckCombo(Report& r, const QComboBox* c) {
  QStyleOptionComboBox opt;
  opt.initFrom(c);
  opt.editable = c->isEditable();
  const QRect field =
      c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
  const QFontMetrics fm(c->font());
  for (int i = 0; i < c->count(); ++i) {
    r.Check(c, c->itemText(i), fm.horizontalAdvance(c->itemText(i)) + 2, field.width());
  }
  r.Check(c, c->currentText(), fm.height(), field.height(), " (height)");
}

inline void CheckTabs(Report& r, const QTabBar* t) {
  const QFontMetrics fm(t->font());
  for (int i = 0; i < t->count(); ++i) {
    r.Check(t, t->tabText(i), fm.horizontalAdvance(Shown(t->tabText(i))) + 8,
            t->tabRect(i).width());
  }
}

// Title cells keep 2 pixels on the left and 2 on the right.
inline void CheckGridTitles(Report& r, const TStringGrid* g) {
  if (g->FixedRows() == 0) return;
  const QFontMetrics fm(g->font());
  for (int c = 0; c < g->ColCount(); ++c) {
    const QString title = g->Cells(c, 0);
    if (!title.isEmpty()) r.Check(g, title, fm.horizontalAdvance(title) + 4, g->ColWidths(c));
  }
}

// Data cells of a list drawn as the list panel draws them: the text 3 pixels in (2 on the cursor
// row) and 2 free on the right. Only the columns `cols` are checked: a free-text column (a name,
// a text) is cut by design where the grid ends, a number or a date never.
inline void CheckGridCells(Report& r, const TStringGrid* g, std::initializer_list<int> cols) {
  const QFontMetrics fm(g->font());
  for (int row = g->FixedRows(); row < g->RowCount(); ++row) {
    for (const int c : cols) {
      const QString text = g->Cells(c, row);
      if (!text.isEmpty()) r.Check(g, text, fm.horizontalAdvance(text) + 3 + 2, g->ColWidths(c));
    }
  }
}

// Owner-drawn items start 7 pixels in (Part of the popup's painting).
inline void CheckMenu(Report& r, QMenu* m, const QFont& itemFont) {
  const QFontMetrics fm(itemFont);
  for (QAction* a : m->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    r.Check(m, a->text(), fm.horizontalAdvance(a->text()) + 7, m->actionGeometry(a).width());
    r.Check(m, a->text(), fm.height(), m->actionGeometry(a).height() - 2, " (height)");
  }
}

}  // namespace textfit

// The cut texts of the window (or widget) root and all its visible children.
inline QStringList CutTexts(QWidget* root) {
  textfit::Report r;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    if (w != root && !w->isVisibleTo(root)) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      textfit::CheckLabel(r, l);
    } else if (auto* s = qobject_cast<TSpeedButton*>(w)) {
      textfit::CheckSpeedButton(r, s);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      textfit::CheckButton(r, b);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      textfit::CheckCombo(r, c);
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      textfit::CheckTabs(r, t);
    } else if (auto* g = qobject_cast<TStringGrid*>(w)) {
      textfit::CheckGridTitles(r, g);
    }
  }
  return r.cut;
}
