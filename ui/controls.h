// The kinds of component the windows and the list panel are made of: panels, labels, buttons,
// speed buttons, check boxes, combo box, scroll bar, progress bar, page control, tool bar with
// image list, image, shape, memo and rich-text field. Each is a Qt widget with the settings and
// events that the windows use; the events are plain callables that the owner assigns.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "base/color.h"
#include "ui/docklayout.h"

using TNotifyEvent = std::function<void()>;

// The text colour of a widget and, unless they set their own, of its children.
void SetFontColor(QWidget* w, TColor c);
TColor FontColorOf(const QWidget* w);

// ---- panel ----

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent, const QString& name = {});

  int Tag = 0;
  TNotifyEvent OnResize;
  TNotifyEvent OnClick;

  TColor Color() const { return color_; }
  void SetColor(TColor c);
  // With the parent's colour the panel paints no background of its own.
  void SetParentColor(bool on);
  bool ParentColor() const { return parentColor_; }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& text);
  void SetBevels(TBevelCut outer, TBevelCut inner, int width = 1);
  TBevelCut BevelOuter() const { return outer_; }
  // The area inside the bevels; docked children are placed in it.
  QRect ClientRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  QString caption_;
  TBevelCut outer_ = TBevelCut::bvRaised;
  TBevelCut inner_ = TBevelCut::bvNone;
  int bevelWidth_ = 1;
};

// Draws a one-pixel 3-D frame inside r: raised (light top left) or lowered.
void DrawBevel(QPainter& p, const QRect& r, TBevelCut cut);

// ---- label ----

class TLabel : public QLabel {
  Q_OBJECT

 public:
  TLabel(QWidget* parent, const QString& name, const QString& caption = {});

  int Tag = 0;
  bool AutoSize = true;
  TNotifyEvent OnClick;

  QString Caption() const { return text(); }
  void SetCaption(const QString& text);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// ---- buttons ----

// Modal results of buttons and forms.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// A push button. A button with a modal result hands it to its form when clicked, after OnClick,
// which may take it back by resetting the form's result.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  TButton(QWidget* parent, const QString& name, const QString& caption = {});

  int ModalResult = mrNone;
  TNotifyEvent OnClick;
  // The cancel button is clicked by Esc in its form.
  bool Cancel = false;
  void SetDefault(bool on) { setDefault(on); }
};
using TBitBtn = TButton;

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum class TButtonLayout { blGlyphLeft, blGlyphTop };

// A speed button: no focus, optionally flat (raised only under the mouse) and grouped (the
// buttons of a group in one parent stay down one at a time). Transparent unless told otherwise: a
// flat button at rest shows its parent's background.
class TSpeedButton : public QAbstractButton {
  Q_OBJECT

 public:
  TSpeedButton(QWidget* parent, const QString& name, const QString& caption = {});

  TNotifyEvent OnClick;
  int GroupIndex = 0;
  bool AllowAllUp = false;
  TButtonLayout Layout = TButtonLayout::blGlyphLeft;

  QString Caption() const { return text(); }
  void SetCaption(const QString& t) { setText(t); }
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  bool Down() const { return down_; }
  void SetDown(bool on);
  void SetGlyph(const QPixmap& glyph);
  // A glyph drawn anew for every screen (a vector picture), shown at size points.
  void SetGlyph(const QIcon& glyph, QSize size);
  QSize GlyphSize() const { return glyphSize_; }
  bool MouseInControl() const { return mouseIn_; }
  // Disabled, held by the mouse, down in a group (exclusive) or up.
  TButtonState State() const;
  QSize sizeHint() const override { return {75, 25}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  virtual void Paint(QPainter& p);
  // The standard contents: glyph and caption in the given rectangle.
  void PaintContents(QPainter& p, const QRect& r);
  // The dotted frame of a button that has the keyboard focus, inside r.
  void PaintFocusFrame(QPainter& p, const QRect& r) const;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  // Enter and Return press a focused button, as the space bar does.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Clicked();
  bool flat_ = false;
  bool transparent_ = true;
  bool down_ = false;
  bool mouseIn_ = false;
  QIcon glyph_;
  QSize glyphSize_;
};

class TCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  TCheckBox(QWidget* parent, const QString& name, const QString& caption = {});
  TNotifyEvent OnClick;
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }
};

enum class TComboStyle { csDropDown, csDropDownList };

// Combo box. OnChange follows the user's choices, not the program's.
class TComboBox : public QComboBox {
  Q_OBJECT

 public:
  TComboBox(QWidget* parent, const QString& name);
  TNotifyEvent OnChange;

  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int i) { setCurrentIndex(i); }
  void SetStyle(TComboStyle s);
  TComboStyle Style() const;
  // The text shown: the edit text, the selected item, or the prompt shown without a selection.
  QString Text() const;
  void SetText(const QString& t);
};

// ---- scroll bar, progress bar ----

enum class TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};

class TScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  TScrollBar(QWidget* parent, const QString& name, Qt::Orientation kind);
  // Raised for every user action with its scroll code and the position it leads to.
  std::function<void(TScrollCode code, int& pos)> OnScroll;

  int Position() const { return value(); }
  void SetPosition(int p) { setValue(p); }
  void SetParams(int min, int max, int large, int small);
};

class TProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  TProgressBar(QWidget* parent, const QString& name);
  int Position() const { return value(); }
  void SetPosition(int p) { setValue(p); }
};

// ---- pages ----

class TTabSheet : public QWidget {
  Q_OBJECT

 public:
  TTabSheet(QWidget* parent, const QString& name, const QString& caption);
  QString Caption() const { return caption_; }

 private:
  QString caption_;
};

// Page control; the flat-button tab style shows the tabs as flat buttons.
class TPageControl : public QTabWidget {
  Q_OBJECT

 public:
  TPageControl(QWidget* parent, const QString& name);
  int HelpContext = 0;
  void AddPage(TTabSheet* page);
  void SetFlatButtons(bool on);
  void SetTabVisible(TTabSheet* page, bool on);
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
};

// ---- tool bar with image list ----

class TImageList {
 public:
  TImageList(int width, int height) : width_(width), height_(height) {}
  // Adds a picture; pixels of the transparent colour become see-through. Returns its index.
  int Add(const QImage& image, TColor transparent);
  int Count() const { return static_cast<int>(images_.size()); }
  QPixmap Get(int index) const;
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_;
  int height_;
  std::vector<QPixmap> images_;
};

class TToolButton : public QToolButton {
  Q_OBJECT

 public:
  TToolButton(QWidget* parent, const QString& name);
  TNotifyEvent OnClick;
};

// A row of tool buttons showing pictures of an image list, without captions.
class TToolBar : public QToolBar {
  Q_OBJECT

 public:
  TToolBar(QWidget* parent, const QString& name);
  void SetImages(const TImageList* images) { images_ = images; }
  void SetButtonSize(int w, int h);
  void SetFlat(bool on);
  TToolButton* AddButton(const QString& name, int imageIndex, const QString& hint);

 private:
  const TImageList* images_ = nullptr;
  QSize buttonSize_{23, 22};
  bool flat_ = true;
};

// ---- image and shape ----

class TImage : public QLabel {
  Q_OBJECT

 public:
  TImage(QWidget* parent, const QString& name);
  bool AutoSize = false;
  // Shows a picture; with a transparent colour its pixels let the background through.
  void SetPicture(const QImage& picture, int transparentRgb = -1);
};

enum class TShapeType { stRectangle, stSquare, stRoundRect, stEllipse, stCircle };

class TShape : public QWidget {
  Q_OBJECT

 public:
  TShape(QWidget* parent, const QString& name);
  void SetShape(TShapeType s);
  void SetPenColor(TColor c);
  void SetBrushColor(TColor c);
  TColor PenColor() const { return pen_; }
  TColor BrushColor() const { return brush_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TShapeType shape_ = TShapeType::stRectangle;
  TColor pen_ = clBlack;
  TColor brush_ = clWhite;
};

// ---- text fields ----

// Multi-line text field. OnKeyPress sees each typed character (Esc as 27, Enter as 13) and may
// swallow it by setting it to 0.
class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  TMemo(QWidget* parent, const QString& name);
  std::function<void(char& key)> OnKeyPress;
  QStringList Lines() const;
  void SetLines(const QStringList& lines);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// Rich-text field; here it holds plain text loaded from a file for printing.
class TRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  TRichEdit(QWidget* parent, const QString& name);
  // Loads a Windows-1252 text file; false when it cannot be read.
  bool LoadFromFile(const QString& path);
  QString LoadedFile() const { return loadedFile_; }
  // Prints the text on the default printer as a document of that title. Without a printer the
  // document goes to a PDF file beside the loaded file and the user is told its name; the
  // PDF's path is returned then, else an empty string.
  QString Print(const QString& title);

 private:
  QString loadedFile_;
};
