// TqvBrow: the list panel. A panel holding a string grid that shows one window of rows of a
// browser engine (TKBrowser), a vertical and a horizontal scroll bar, a bottom bar with the sort
// box, the quick-search field and the navigation buttons, and two close buttons (hidden until the
// application shows them). It turns keys, mouse actions, scroll-bar moves and button clicks into
// engine operations and paints the rows into the grid; everything that depends on the data (row
// texts, column titles, sort orders, search keys) it asks of the application through its events.
//
// Life: create, assign the events, InitBrow; the first page shows when the application's
// OnSetHeaderFooter calls SetColumns. Every operation does nothing while IsReady is false (no
// engine, not activated, or the record engine busy).
//
// Questions and information boxes go through the application's user channel (User()), so the
// program shows them as message boxes and tests can answer them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "browser/qvbrow.h"
#include "browserqt/qvedit.h"
#include "ui/controls.h"
#include "ui/stringgrid.h"

// The event types of the panel. Handlers receive no sender, except the close-button event.
using TBuildRowFunc = std::function<void(RowRec& RR)>;
using TBrowSimpleProc = std::function<void()>;
using TBrowSimpleOProc = std::function<void(QObject* Sender)>;
using TBrowSimpleFunc = std::function<bool()>;
// Short strings travel as Windows-1252 bytes.
using TBrowGetStringFunc = std::function<std::string()>;
using TBrowGetKeyFunc = std::function<int(int i, IFDKeyStr& LKey, IFDKeyStr& HKey)>;
using TBrowIntFunc = std::function<int(int i)>;
using TBrowIntProc = std::function<void(int i)>;

using TColumnKeys = std::array<uint8_t, 50>;

constexpr char kMsgListNotBuilt[] = "Fehler beim Erstellen der Liste! (";

class TqvBrow : public TPanel, public TKBrowserOwner {
  Q_OBJECT

 public:
  explicit TqvBrow(QWidget* owner, const QString& name = QStringLiteral("BrowDiplom"));
  ~TqvBrow() override;

  // ---- components (the application sets the grid's font, popup menu and drawing mode) ----
  TPanel* TopPanel = nullptr;
  TPanel* TopStrip = nullptr;
  TPanel* BottomBar = nullptr;
  TLabel* SortLabel = nullptr;
  TComboBox* SortBox = nullptr;
  TImage* SearchImage = nullptr;
  TqvEdit* SearchEdit = nullptr;
  TToolBar* NavBar = nullptr;
  TSpeedButton* CloseButton = nullptr;
  TSpeedButton* CloseButton2 = nullptr;
  TStringGrid* Grid = nullptr;
  TScrollBar* VertBar = nullptr;
  TScrollBar* HorzBar = nullptr;
  bool NoDrag = false;

  // ---- published events ----
  TBuildRowFunc OnBuildRow;
  TBrowSimpleProc OnSetHeaderFooter;
  TBrowSimpleProc OnBrowDoppelKlick;
  TBrowSimpleOProc OnBrowCloseBtnKlick;
  TBrowSimpleProc OnBrowEnter;
  TBrowSimpleProc OnBrowScroll;
  TBrowSimpleProc OnBrowSuchfeldEnter;
  TBrowSimpleFunc OnInit_brDats;
  TBrowSimpleProc OnEntf_brDats;
  TBrowSimpleProc OnInit_F_Tasten;
  TBrowSimpleProc OnWeitere_Befehle;
  TBrowSimpleFunc OnDatensatz_Loeschen;
  TBrowGetStringFunc OnLoesch_Feld;
  TBrowSimpleFunc OnSuch_Eingabe;
  TBrowSimpleFunc OnBefore_Loesch;
  TBrowSimpleProc OnInitSortList;
  TBrowGetKeyFunc OnSortList2Key;
  TBrowSimpleFunc OnProcessPostCommand;
  TBrowIntFunc OnBrowColWidths;
  TBrowIntProc OnAddSelectRow;
  TBrowIntFunc OnFindeSelectRow;
  TBrowSimpleFunc OnGetSelectRow;
  TBrowGetStringFunc OnSuchFeld2KeyStr;

  // ---- public operations ----
  // Binds the panel to a database object; raises EConstructorInvalid ("Fehler beim Erstellen der
  // Liste! (FNr n)") when a step fails.
  bool InitBrow(IFDFile* db, uint16_t keyNr, std::string_view lowKey, std::string_view highKey,
                bool keepPosition);
  // Column titles separated by ";" (Windows-1252) and the index that sorts by each column.
  void SetColumns(std::string_view titles, const TColumnKeys& columnKeys);
  int GetKeyNr() const;
  void SetKeyNr(uint16_t keyNr);
  void SetKeyRange(std::string_view lowKey, std::string_view highKey);
  void GotoKey(const IFDKeyStr& key, int32_t ref);
  void RefreshBrow();
  IFDKeyStr CurrentKey();
  int32_t CurrentRef();
  int ReadCurrent();
  bool ReadCurrentRecord();
  void DeleteCurrent();
  void Activate();
  void Repaint(bool invalidate);
  // The dispatch of a key in Windows virtual-key codes (what KeyDown runs after the panel's own
  // handling); true when the panel handled it.
  void KeyDown(int& key, TShiftState shift);

  // ---- virtual operations ----
  virtual void AfterActivate() {}
  virtual bool IsReady() const;
  virtual void GoFirstPage();
  virtual void GoLastPage();
  virtual void ColumnLeft();
  virtual void LastColumn();
  virtual void ScrollRight() { ColumnRight(); }
  virtual void ScrollLeft() { ColumnLeft(); }
  virtual void PageDown();
  virtual void PageUp();
  virtual bool HandleKey(TShiftState shift, int key);
  virtual void Layout();
  virtual void CanCloseModule(bool& canClose);
  virtual void PaintRow(int index, bool select);
  virtual void FirstColumn();
  int AcceptRow(RowRec& rr, bool& accept) override;
  int BeforeBuildRows() override;
  void BuildRowsFailed() override;
  virtual void NextRow();
  virtual void PrevRow();
  virtual void ColumnRight();
  virtual bool DoProcessPostCommand();
  virtual bool DoInit_brDats();
  virtual void DoEntf_brDats();
  virtual bool DoInit_F_Tasten();
  int BuildRow(RowRec& rr) override;
  virtual void DoSetHeaderFooter();
  virtual void DoWeitere_Befehle();
  virtual bool DoBefore_Loesch();
  virtual std::string DoLoesch_Feld();
  virtual bool DoDatensatz_Loeschen();
  virtual bool DoSuch_Eingabe();
  virtual void DoInitSortList();
  virtual int DoSortList2Key(int i, IFDKeyStr& lKey, IFDKeyStr& hKey);
  virtual void DoAddSelectRow(int mode);
  virtual bool IsRowSelected(int32_t ref);
  virtual IFDKeyStr QuickSearchKey();
  virtual void PutRowText(std::string_view text, int index);

  // ---- state ----
  TKBrowser* Browser() const { return browser_.get(); }
  IFDFile* DB() const { return db_; }
  uint16_t VisibleRows = 0;
  uint16_t Scale = 63;
  int CharWidth = 8;
  const std::string& Titles() const { return titles_; }
  const TColumnKeys& ColumnKeys() const { return columnKeys_; }
  bool Activated() const { return activated_; }
  bool Initialised() const { return initialised_; }
  bool AskOnClose() const { return askOnClose_; }
  // Grid cells written since the panel was made: a cell is written only when its text changes.
  long CellsWritten() const { return cellsWritten_; }

  // The sort-box handler, the quick search and the scroll-bar handler.
  void SortChanged();
  void QuickSearch();
  void ScrollBarScroll(TScrollBar* bar, TScrollCode code, int pos);
  void ThumbGoto(int pos);
  void UpdateVertBar();
  void UpdateHorzBar();
  // The sort entry of grid column i, or -1.
  int ColumnSortIndex(int i);
  // Arranges the bottom bar for its width.
  void LayoutBottom();
  void Resize();

 protected:
  // Writes the window's rows into the grid (the painting of the rows).
  void Paint();
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  // Routes the sort box's keys to the panel's key handling.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTop();
  void BuildBottom();
  void BuildNavBar();
  void BuildGrid();
  void BuildBars();
  void InitSteps(IFDFile* db, uint16_t keyNr, std::string_view lowKey, std::string_view highKey,
                 bool keepPosition, const char*& marker);
  void FinishSortBox();
  int RowsThatFit() const;
  void ApplyRowCount(int n);
  void AfterMove();
  void SetSearchQuietly(const QString& text);
  bool PanelOrGridFocused() const;
  void SearchKeyDown(int& key, TShiftState shift);
  bool HandleShifted(TShiftState shift, int key, bool& keepSearch);
  bool HandlePlain(int key, bool& keepSearch);
  bool HandleEnter(bool& keepSearch);
  bool HandleEsc();
  void GridMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void GridMouseMove(int x, int y);
  void GridDblClick();
  void GridWheel(bool up, bool& handled);
  void DrawCell(int col, int row, const QRect& rect);
  void PlaceBottom(int w, int t);
  void SetSortBoxNarrow(bool narrow);
  void NavClick(int index);

  std::unique_ptr<TKBrowser> browser_;
  std::unique_ptr<TImageList> navImages_;
  IFDFile* db_ = nullptr;
  uint16_t keyNr_ = 0;
  IFDKeyStr lowKey_;
  IFDKeyStr highKey_;
  std::string titles_;
  TColumnKeys columnKeys_{};
  bool activated_ = false;
  bool initialised_ = false;
  bool suppressSearch_ = false;
  bool askOnClose_ = false;
  long cellsWritten_ = 0;
  QPoint dragStart_;
  bool dragPending_ = false;
};
