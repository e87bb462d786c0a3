/*
 * Applies the colour scheme to forms and to owner-drawn popup items. StyleForm colours the window
 * through the form classes' own SetColor where the widget is one of them, and otherwise through
 * its palette. It then sets a contrasting font colour and walks every descendant widget,
 * recolouring panels, the caption label and flat buttons by type and object name. Both menu
 * routines set the same Arial 9 font, so the measured widths match what is painted.
 */
#include "forms/formstyle.h"

#include <algorithm>

#include "ui/flatbutton.h"
#include "ui/forms.h"
#include "ui/menus.h"
#include "ui/qtbridge.h"

namespace {

// Panels are matched by exact object name; any other panel keeps its colour but is still
// repainted.
void StylePanel(TPanel* panel) {
  const QString& name = panel->objectName();
  if (name == "panelAllgemein") {
    panel->SetColor(GeneralPanelColor);
    SetFontColor(panel, GeneralFontColor);
  } else if (name == "panelCaption2") {
    // The shade is shifted by -10 from the general colour, and the text colour is derived from
    // that shaded value, so it contrasts with what is actually painted.
    const TColor shaded = ShiftColor(GeneralPanelColor, -10);
    panel->SetColor(shaded);
    SetFontColor(panel, ContrastColor(shaded));
  } else if (name == "panelCaptions") {
    panel->SetColor(GeneralPanelColor);
  } else if (name == "panelCaption1") {
    panel->SetColor(CaptionColor);
  }
  panel->update();
}

QFont MenuFont() {
  return QFont(QStringLiteral("Arial"), 9);
}

}  // namespace

QFont DesignWindowFont() {
  QFont f(QStringLiteral("MS Sans Serif"), 8);
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  return f;
}

void StyleForm(QWidget* form) {
  if (auto* f = qobject_cast<TForm*>(form)) {
    f->SetColor(PanelColor);
  } else if (auto* m = qobject_cast<TMainForm*>(form)) {
    m->SetColor(PanelColor);
  } else {
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, ToQColor(PanelColor));
    form->setPalette(pal);
  }
  SetFontColor(form, ContrastColor(PanelColor));
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (auto* panel = qobject_cast<TPanel*>(w)) StylePanel(panel);
    if (auto* label = qobject_cast<TLabel*>(w);
        label != nullptr && label->objectName() == "lCaption1") {
      SetFontColor(label, ContrastColor(CaptionColor));
    }
    if (auto* button = qobject_cast<TFlatButton*>(w)) button->SetFillColor(ButtonColor);
  }
}

void MeasureMenuItem(TMenuItem* item, QPainter& canvas, int& width, int& height) {
  canvas.setFont(MenuFont());
  // Example: a caption 80 pixels wide gives max(120, 100) = 120, and one 130 wide gives 150.
  height = 19;
  width = std::max(120, canvas.fontMetrics().horizontalAdvance(item->Caption()) + 20);
}

void DrawMenuItem(TMenuItem* item, QPainter& canvas, const QRect& rect, bool selected) {
  canvas.setFont(MenuFont());
  const TColor back = selected ? CaptionColor : ShiftColor(ListCursorColor, 70);
  const TColor text = selected ? ContrastColor(CaptionColor) : clBlack;
  canvas.fillRect(rect, ToQColor(back));
  // Text is clipped to the item's rectangle minus a 2-pixel left margin.
  canvas.setClipRect(rect.adjusted(2, -2, 0, -2));
  canvas.setPen(ToQColor(text));
  const QFontMetrics fm = canvas.fontMetrics();
  canvas.drawText(QPoint(rect.left() + 5, rect.top() + 1 + fm.ascent()), item->Caption());
  canvas.setClipping(false);
}
