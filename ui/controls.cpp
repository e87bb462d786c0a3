/*
 * Qt widgets shaped like a form library's controls. Each one takes its object name and passes Qt's
 * signals on to callbacks such as OnClick, OnChange, OnScroll and OnKeyPress, but only when the
 * callback is set. Panels and speed buttons paint their own one-pixel bevels through DrawBevel.
 * Speed buttons with the same nonzero GroupIndex under one parent stay down one at a time. All
 * combo boxes share one proxy style that fixes the widths of their frame and button. A tool bar
 * makes its buttons from the pictures of a TImageList.
 */
#include "ui/controls.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include "ui/forms.h"
#include "ui/qtbridge.h"

// The colour goes to all three text roles, so a label, an edit or a button each pick it up.
// FontColorOf reads back only WindowText.
void SetFontColor(QWidget* w, TColor c) {
  QPalette pal = w->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    pal.setColor(role, ToQColor(c));
  }
  w->setPalette(pal);
}

TColor FontColorOf(const QWidget* w) {
  return FromQColor(w->palette().color(QPalette::WindowText));
}

// ---- TPanel ----

TPanel::TPanel(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
}

// Setting a colour turns off the parent's colour, so paintEvent fills the panel again.
void TPanel::SetColor(TColor c) {
  color_ = c;
  parentColor_ = false;
  update();
}

void TPanel::SetParentColor(bool on) {
  parentColor_ = on;
  update();
}

void TPanel::SetCaption(const QString& text) {
  caption_ = text;
  update();
}

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner, int width) {
  outer_ = outer;
  inner_ = inner;
  bevelWidth_ = width;
  // With a dock layout, the margins follow the bevel inset from ClientRect, so docked children sit
  // inside the bevels. For example, a raised outer and a lowered inner bevel of width 2 give
  // margins of 4.
  if (auto* dock = qobject_cast<TDockLayout*>(layout())) {
    const int inset = ClientRect().left();
    dock->setContentsMargins(inset, inset, inset, inset);
    Redock(this);
  }
  update();
}

// Each bevel other than bvNone takes bevelWidth_ pixels from every side. Two bevels of width 1 on
// a 100×30 panel leave 96×26 at (2, 2).
QRect TPanel::ClientRect() const {
  int inset = 0;
  if (outer_ != TBevelCut::bvNone) inset += bevelWidth_;
  if (inner_ != TBevelCut::bvNone) inset += bevelWidth_;
  return rect().adjusted(inset, inset, -inset, -inset);
}

void DrawBevel(QPainter& p, const QRect& r, TBevelCut cut) {
  if (cut == TBevelCut::bvNone) return;
  const QColor light = ToQColor(clBtnHighlight);
  const QColor dark = ToQColor(0x80000010);
  // A raised cut is light at the top and left and dark at the bottom and right. A lowered cut
  // swaps the two colours.
  const QColor& topLeft = cut == TBevelCut::bvRaised ? light : dark;
  const QColor& bottomRight = cut == TBevelCut::bvRaised ? dark : light;
  p.fillRect(r.left(), r.top(), r.width(), 1, topLeft);
  p.fillRect(r.left(), r.top(), 1, r.height(), topLeft);
  // The bottom and right lines are drawn last, so they repaint the bottom-left and top-right
  // corner pixels in the bottom-right colour.
  p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
  p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // With parentColor_ set, nothing is filled and the parent's background shows through.
  if (!parentColor_) p.fillRect(rect(), ToQColor(color_));
  QRect r = rect();
  // The outer bevel is drawn first, then the inner one. Each is drawn bevelWidth_ times, one pixel
  // further in each time, so r ends equal to ClientRect and the caption is centred inside the
  // bevels.
  for (TBevelCut cut : {outer_, inner_}) {
    if (cut == TBevelCut::bvNone) continue;
    for (int i = 0; i < bevelWidth_; ++i) {
      DrawBevel(p, r, cut);
      r.adjust(1, 1, -1, -1);
    }
  }
  if (!caption_.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, caption_);
  }
}

void TPanel::resizeEvent(QResizeEvent*) {
  if (OnResize) OnResize();
}

// The click fires only when the left button is released inside the panel. Dragging out before
// releasing cancels it.
void TPanel::mouseReleaseEvent(QMouseEvent* e) {
  if (OnClick && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
    OnClick();
}

// ---- TLabel ----

TLabel::TLabel(QWidget* parent, const QString& name, const QString& caption) : QLabel(parent) {
  setObjectName(name);
  SetCaption(caption);
}

void TLabel::SetCaption(const QString& text) {
  setText(text);
  // AutoSize is checked only when the caption changes, so turning it on later does not resize the
  // label until the next SetCaption.
  if (AutoSize) adjustSize();
}

void TLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (OnClick && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
    OnClick();
}

// ---- TButton ----

TButton::TButton(QWidget* parent, const QString& name, const QString& caption)
    : QPushButton(caption, parent) {
  setObjectName(name);
  setAutoDefault(false);
  // A ModalResult other than mrNone is handed to the enclosing TForm before OnClick runs. In a
  // window that is not a TForm, only OnClick runs.
  connect(this, &QPushButton::clicked, this, [this] {
    auto* form = dynamic_cast<TForm*>(window());
    if (form != nullptr && ModalResult != mrNone) form->SetModalResult(ModalResult);
    if (OnClick) OnClick();
  });
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(QWidget* parent, const QString& name, const QString& caption)
    : QAbstractButton(parent) {
  setObjectName(name);
  setText(caption);
  // Reached with the tab key, never taken by a click: a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  // Clicks go through Clicked, so the group state is already updated when OnClick sees it.
  connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
}

void TSpeedButton::SetFlat(bool on) {
  flat_ = on;
  update();
}

void TSpeedButton::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

void TSpeedButton::SetGlyph(const QPixmap& glyph) {
  // A null pixmap gives an empty icon, which SetGlyph turns into an empty size. The
  // device-independent size keeps a high-DPI pixmap at its logical size.
  SetGlyph(glyph.isNull() ? QIcon() : QIcon(glyph), glyph.deviceIndependentSize().toSize());
}

void TSpeedButton::SetGlyph(const QIcon& glyph, QSize size) {
  glyph_ = glyph;
  glyphSize_ = glyph.isNull() ? QSize() : size;
  update();
}

void TSpeedButton::SetDown(bool on) {
  // A button in no group (GroupIndex 0) never stays down.
  if (GroupIndex == 0) on = false;
  if (on == down_) return;
  down_ = on;
  if (on && parentWidget() != nullptr) {
    // Only direct children of the same parent are searched, so a group is bounded by its parent.
    // Setting a button down raises any sibling with the same index.
    for (auto* other : parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
      if (other != this && other->GroupIndex == GroupIndex && other->down_) {
        other->down_ = false;
        other->update();
      }
    }
  }
  update();
}

void TSpeedButton::Clicked() {
  // In a group, a click puts the button down. A click on a button that is already down raises it
  // only when AllowAllUp is set; otherwise it stays down.
  if (GroupIndex != 0) SetDown(down_ && AllowAllUp ? false : true);
  const QPointer<TSpeedButton> self(this);
  if (OnClick) OnClick();
  // The QPointer becomes null if OnClick deleted the button, so no member is read after that.
  if (self.isNull()) return;  // the click closed the window and the button with it
  // A modal dialog opened by the click took the mouse's leaving while it was up.
  if (mouseIn_ && !rect().contains(mapFromGlobal(QCursor::pos()))) {
    mouseIn_ = false;
    update();
  }
}

// A disabled state wins over a press, and a mouse press wins over the held-down group state.
TButtonState TSpeedButton::State() const {
  if (!isEnabled()) return TButtonState::bsDisabled;
  if (isDown()) return TButtonState::bsDown;
  if (down_) return TButtonState::bsExclusive;
  return TButtonState::bsUp;
}

void TSpeedButton::enterEvent(QEnterEvent*) {
  mouseIn_ = true;
  update();
}

void TSpeedButton::leaveEvent(QEvent*) {
  mouseIn_ = false;
  update();
}

void TSpeedButton::keyPressEvent(QKeyEvent* e) {
  // Return or Enter with no modifier clicks the button. Any other key, or one with modifiers, goes
  // to QAbstractButton.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == 0) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void TSpeedButton::PaintFocusFrame(QPainter& p, const QRect& r) const {
  if (!hasFocus()) return;
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.restore();
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Paint(p);
}

void TSpeedButton::Paint(QPainter& p) {
  const TButtonState s = State();
  // A button held down in its group paints sunk, just like one under a mouse press.
  const bool pressed = s == TButtonState::bsDown || s == TButtonState::bsExclusive;
  QRect r = rect();
  // A flat button shows a bevel only while pressed, or while hovered and enabled. Otherwise it
  // fills with the face colour, unless it is transparent, which leaves the parent's background.
  if (flat_) {
    if (pressed || (mouseIn_ && isEnabled())) {
      DrawBevel(p, r, pressed ? TBevelCut::bvLowered : TBevelCut::bvRaised);
    } else if (!transparent_) {
      p.fillRect(r, ToQColor(clBtnFace));
    }
  } else {
    p.fillRect(r, ToQColor(clBtnFace));
    DrawBevel(p, r, pressed ? TBevelCut::bvLowered : TBevelCut::bvRaised);
  }
  // The contents sit one pixel inside the bevel and move by (1, 1) when pressed, so the caption
  // seems to sink.
  r.adjust(1, 1, -1, -1);
  if (pressed) r.translate(1, 1);
  PaintContents(p, r);
  PaintFocusFrame(p, rect().adjusted(2, 2, -2, -2));
}

void TSpeedButton::PaintContents(QPainter& p, const QRect& r) {
  const QFontMetrics fm(font());
  const QString caption = this->text();
  // An empty caption has zero height, so it takes no room in the layout.
  const QSize text(fm.horizontalAdvance(caption), caption.isEmpty() ? 0 : fm.height());
  const QSize glyph = glyph_.isNull() ? QSize(0, 0) : glyphSize_;
  const bool top = Layout == TButtonLayout::blGlyphTop;
  // The 4-pixel gap is used only when both a glyph and text are present.
  const int spacing = glyph.isEmpty() || text.isEmpty() ? 0 : 4;
  const QSize total =
      top ? QSize(std::max(glyph.width(), text.width()), glyph.height() + spacing + text.height())
          : QSize(glyph.width() + spacing + text.width(), std::max(glyph.height(), text.height()));
  // Each part is centred on its own across the other axis. For example, a glyph on the left in
  // r=(1,1,98,22) with a 16×16 glyph and 40×13 text gives a total of 60×16, the glyph at (20,4)
  // and the text at (40,5).
  const QPoint origin(r.left() + (r.width() - total.width()) / 2,
                      r.top() + (r.height() - total.height()) / 2);
  QPoint glyphAt = top ? QPoint(r.left() + (r.width() - glyph.width()) / 2, origin.y())
                       : QPoint(origin.x(), r.top() + (r.height() - glyph.height()) / 2);
  QPoint textAt =
      top ? QPoint(r.left() + (r.width() - text.width()) / 2, origin.y() + glyph.height() + spacing)
          : QPoint(origin.x() + glyph.width() + spacing,
                   r.top() + (r.height() - text.height()) / 2);
  if (!glyph_.isNull()) {
    // Drawn for the pixels of the device painted on: sharp on a screen of any scale.
    // (The engine's device: a widget drawn into an image paints through the image's engine.)
    const QPaintDevice* device =
        p.paintEngine() != nullptr ? p.paintEngine()->paintDevice() : p.device();
    // The pixmap is asked for at the device's pixel ratio, so the glyph keeps its logical size but
    // uses every device pixel.
    const QPixmap pm = glyph_.pixmap(glyphSize_, device->devicePixelRatioF());
    // A disabled glyph is drawn at 40% opacity. Opacity is reset afterwards so the caption is not
    // faded as well.
    if (!isEnabled()) p.setOpacity(0.4);
    p.drawPixmap(QRect(glyphAt, glyphSize_), pm);
    p.setOpacity(1.0);
  }
  // Disabled text takes the same dark colour as the bevel shadows.
  p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : ToQColor(0x80000010));
  p.drawText(QRect(textAt, text), Qt::AlignLeft | Qt::AlignTop, caption);
}

// ---- TCheckBox, TComboBox ----

TCheckBox::TCheckBox(QWidget* parent, const QString& name, const QString& caption)
    : QCheckBox(caption, parent) {
  setObjectName(name);
  // Qt's clicked signal comes only from user activation, not from setChecked, so setting the state
  // in code does not call OnClick.
  connect(this, &QCheckBox::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}

namespace {

// The combo box's parts in the proportions of the Windows box the fixed widths were made for: a
// frame of 2 and a drop button of 17 pixels, the text from 1 pixel inside the frame. The general
// style keeps a quarter of a narrow box for its padding and button, and cuts texts that fitted.
class ComboProportions : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override {
    // Only the edit field and the arrow of a combo box are placed here. Every other control and
    // part goes to the base style.
    if (cc != CC_ComboBox || opt == nullptr) return QProxyStyle::subControlRect(cc, opt, sc, w);
    const QRect r = opt->rect;
    constexpr int kFrame = 2;
    constexpr int kButton = 17;
    switch (sc) {
      case SC_ComboBoxEditField:
        // These rects are mirrored for right-to-left layouts. For a 100×21 box, the edit field
        // runs over x 3..80 and y 2..18, and the arrow over x 81..97, touching the 2-pixel frame
        // at 98..99.
        return visualRect(opt->direction, r,
                          r.adjusted(kFrame + 1, kFrame, -(kFrame + kButton), -kFrame));
      case SC_ComboBoxArrow:
        return visualRect(opt->direction, r,
                          QRect(r.right() - kFrame - kButton + 1, r.top() + kFrame, kButton,
                                r.height() - 2 * kFrame));
      default:
        return QProxyStyle::subControlRect(cc, opt, sc, w);
    }
  }
};

QStyle* ComboStyle() {
  // One style serves every combo box. It is parented to the application so it goes with it, and
  // the QPointer makes a new one if the style was deleted.
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new ComboProportions;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

}  // namespace

TComboBox::TComboBox(QWidget* parent, const QString& name) : QComboBox(parent) {
  setObjectName(name);
  setStyle(ComboStyle());
  // activated comes only from a user's choice, so SetText and setCurrentIndex in code never call
  // OnChange.
  connect(this, &QComboBox::activated, this, [this] {
    if (OnChange) OnChange();
  });
}

void TComboBox::SetStyle(TComboStyle s) {
  // The text is read before the switch and put back after, so the shown text survives the change
  // of style.
  const QString text = Text();
  setEditable(s == TComboStyle::csDropDown);
  SetText(text);
}

TComboStyle TComboBox::Style() const {
  return isEditable() ? TComboStyle::csDropDown : TComboStyle::csDropDownList;
}

QString TComboBox::Text() const {
  if (isEditable()) return currentText();
  // A list-only box with no item chosen keeps its text as the placeholder.
  return currentIndex() >= 0 ? currentText() : placeholderText();
}

void TComboBox::SetText(const QString& t) {
  if (isEditable()) {
    setEditText(t);
    return;
  }
  const int i = findText(t);
  // A text that is not among the items becomes the placeholder, and index -1 clears the selection
  // so the placeholder shows. For example, SetText("x") with items a and b gives Text() "x".
  if (i < 0) setPlaceholderText(t);
  setCurrentIndex(i);
}

// ---- TScrollBar, TProgressBar ----

TScrollBar::TScrollBar(QWidget* parent, const QString& name, Qt::Orientation kind)
    : QScrollBar(kind, parent) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    // The table is indexed by QAbstractSlider::SliderAction. Action 1 (single step add) maps to
    // scLineDown, and action 7 (slider move) maps to scTrack. Action 0 (no action) is turned away
    // below.
    static const TScrollCode kCodes[] = {TScrollCode::scEndScroll, TScrollCode::scLineDown,
                                         TScrollCode::scLineUp,    TScrollCode::scPageDown,
                                         TScrollCode::scPageUp,    TScrollCode::scTop,
                                         TScrollCode::scBottom,    TScrollCode::scTrack};
    if (!OnScroll || action <= 0 || action > 7) return;
    int pos = sliderPosition();
    OnScroll(kCodes[action], pos);
  });
  // On release, the handler gets scPosition and then scEndScroll, both at the final slider
  // position.
  connect(this, &QAbstractSlider::sliderReleased, this, [this] {
    if (!OnScroll) return;
    int pos = sliderPosition();
    OnScroll(TScrollCode::scPosition, pos);
    OnScroll(TScrollCode::scEndScroll, pos);
  });
}

void TScrollBar::SetParams(int min, int max, int large, int small) {
  setRange(min, max);
  setPageStep(large);
  setSingleStep(small);
}

TProgressBar::TProgressBar(QWidget* parent, const QString& name) : QProgressBar(parent) {
  setObjectName(name);
  setTextVisible(false);
}

// ---- pages ----

TTabSheet::TTabSheet(QWidget* parent, const QString& name, const QString& caption)
    : QWidget(parent), caption_(caption) {
  setObjectName(name);
}

TPageControl::TPageControl(QWidget* parent, const QString& name) : QTabWidget(parent) {
  setObjectName(name);
}

void TPageControl::AddPage(TTabSheet* page) {
  addTab(page, page->Caption());
}

void TPageControl::SetFlatButtons(bool on) {
  // Document mode draws flat tabs, and hiding the tab bar's base removes the frame line under
  // them.
  setDocumentMode(on);
  tabBar()->setDrawBase(!on);
}

void TPageControl::SetTabVisible(TTabSheet* page, bool on) {
  setTabVisible(indexOf(page), on);
}

TTabSheet* TPageControl::ActivePage() const {
  // The result is null when there are no pages or when the current page is not a TTabSheet.
  return dynamic_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* page) {
  setCurrentWidget(page);
}

// ---- tool bar ----

int TImageList::Add(const QImage& image, TColor transparent) {
  QPixmap pm = QPixmap::fromImage(image);
  // Every pixel of the transparent colour is masked out. The returned index is the picture's
  // position, so the first Add returns 0.
  pm.setMask(pm.createMaskFromColor(ToQColor(transparent), Qt::MaskInColor));
  images_.push_back(pm);
  return Count() - 1;
}

QPixmap TImageList::Get(int index) const {
  // An index out of range gives a null pixmap, so a button with a bad imageIndex gets an empty
  // icon.
  return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : QPixmap();
}

TToolButton::TToolButton(QWidget* parent, const QString& name) : QToolButton(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}

TToolBar::TToolBar(QWidget* parent, const QString& name) : QToolBar(parent) {
  setObjectName(name);
  setMovable(false);
  setFloatable(false);
  setContentsMargins(0, 0, 0, 0);
  // Spacing and margins are zeroed in the layout and in the style sheet, so the buttons touch each
  // other and the bar's edges.
  layout()->setSpacing(0);
  layout()->setContentsMargins(0, 0, 0, 0);
  setStyleSheet("QToolBar { border: 0px; padding: 0px; spacing: 0px; }");
}

void TToolBar::SetButtonSize(int w, int h) {
  buttonSize_ = QSize(w, h);
}

void TToolBar::SetFlat(bool on) {
  flat_ = on;
}

// The button size and flatness are read only when a button is added, so SetButtonSize or SetFlat
// changes only later buttons. Without an image list, the button gets no icon.
TToolButton* TToolBar::AddButton(const QString& name, int imageIndex, const QString& hint) {
  auto* b = new TToolButton(this, name);
  if (images_ != nullptr) {
    b->setIcon(QIcon(images_->Get(imageIndex)));
    b->setIconSize(QSize(images_->Width(), images_->Height()));
  }
  b->setToolTip(hint);
  b->setFixedSize(buttonSize_);
  b->setAutoRaise(flat_);
  addWidget(b);
  // The bar grows to fit each new button.
  adjustSize();
  return b;
}

// ---- image and shape ----

TImage::TImage(QWidget* parent, const QString& name) : QLabel(parent) {
  setObjectName(name);
}

void TImage::SetPicture(const QImage& picture, int transparentRgb) {
  QPixmap pm = QPixmap::fromImage(picture);
  // A negative transparentRgb means no transparency. Any other value is taken as a QRgb colour to
  // mask out.
  if (transparentRgb >= 0) {
    pm.setMask(pm.createMaskFromColor(QColor::fromRgb(static_cast<QRgb>(transparentRgb)),
                                      Qt::MaskInColor));
  }
  setPixmap(pm);
  if (AutoSize) resize(pm.size());
}

TShape::TShape(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
}

void TShape::SetShape(TShapeType s) {
  shape_ = s;
  update();
}

void TShape::SetPenColor(TColor c) {
  pen_ = c;
  update();
}

void TShape::SetBrushColor(TColor c) {
  brush_ = c;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  if (shape_ == TShapeType::stSquare || shape_ == TShapeType::stCircle) {
    // A square or circle uses the largest centred square. For example, a 60×20 widget gives 20×20
    // at (20, 0).
    const int side = std::min(r.width(), r.height());
    r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
  }
  // A shape one pixel thin has no room for an outline and a fill, so it is filled in the pen
  // colour.
  if (r.height() <= 1 || r.width() <= 1) {
    p.fillRect(r, ToQColor(pen_));  // a one-pixel shape is all outline
    return;
  }
  p.setPen(ToQColor(pen_));
  p.setBrush(ToQColor(brush_));
  // The outline is one pixel smaller because a 1-pixel pen's rectangle covers width+1 by height+1
  // pixels.
  const QRect outline = r.adjusted(0, 0, -1, -1);
  if (shape_ == TShapeType::stEllipse || shape_ == TShapeType::stCircle) {
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget.
    p.drawEllipse(QRectF(outline).adjusted(0.5, 0.5, -0.5, -0.5));
  } else if (shape_ == TShapeType::stRoundRect) {
    p.drawRoundedRect(outline, 4, 4);
  } else {
    p.drawRect(outline);
  }
}

// ---- text fields ----

TMemo::TMemo(QWidget* parent, const QString& name) : QPlainTextEdit(parent) {
  setObjectName(name);
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

QStringList TMemo::Lines() const {
  // An empty memo gives one empty line, and text ending in a newline gives an empty last line.
  return toPlainText().split('\n');
}

void TMemo::SetLines(const QStringList& lines) {
  setPlainText(lines.join('\n'));
}

void TMemo::keyPressEvent(QKeyEvent* e) {
  if (OnKeyPress) {
    // The handler gets the first character of the key's text, with Escape as 27 and Return or
    // Enter as 13. Keys with no text, or with codes of 256 or more, skip the handler.
    int code = e->text().isEmpty() ? -1 : e->text().at(0).unicode();
    if (e->key() == Qt::Key_Escape) code = 27;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) code = 13;
    if (code >= 0 && code < 256) {
      char key = static_cast<char>(code);
      OnKeyPress(key);
      // A handler that sets the key to 0 swallows the keystroke, so the edit never sees it.
      if (key == 0) return;
    }
  }
  QPlainTextEdit::keyPressEvent(e);
}

TRichEdit::TRichEdit(QWidget* parent, const QString& name) : QTextEdit(parent) {
  setObjectName(name);
  // Pasted rich text comes in as plain text.
  setAcceptRichText(false);
}

bool TRichEdit::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  // The bytes are decoded by FromAnsi and shown as plain text. loadedFile_ is set only after the
  // file was read.
  setPlainText(FromAnsi(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
  loadedFile_ = path;
  return true;
}
