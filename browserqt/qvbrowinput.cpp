// The list panel's operations: paging and row steps, keys, mouse and wheel, scroll bars, sort
// change, quick search, deletion, and the hooks that raise the application's events.
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QWheelEvent>

#include "base/userio.h"
#include "browserqt/qvbrowpanel.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "engine/strconv.h"
#include "ui/forms.h"
#include "ui/qtbridge.h"

// ---- the public operations ----

int TqvBrow::GetKeyNr() const {
  // 0 stands for "no index" while no browser exists.
  return browser_ ? browser_->KeyNr : 0;
}

// Changes only the index number, without moving; SortChanged follows it with GotoKey.
void TqvBrow::SetKeyNr(uint16_t keyNr) {
  if (IsReady()) browser_->KeyNr = keyNr;
}

void TqvBrow::SetKeyRange(std::string_view lowKey, std::string_view highKey) {
  if (!IsReady()) return;
  browser_->LowKey.Assign(lowKey);
  browser_->HighKey.Assign(highKey);
}

// Repaints even when positioning failed; the scroll bars are updated only from a valid browser
// state.
void TqvBrow::GotoKey(const IFDKeyStr& key, int32_t ref) {
  if (!IsReady()) return;
  browser_->GotoKey(*this, static_cast<uint16_t>(GetKeyNr()), browser_->GetRows(),
                    browser_->GetCurRow(), ref, key);
  Repaint(true);
  if (browser_->Valid) {
    UpdateVertBar();
    UpdateHorzBar();
  }
}

void TqvBrow::RefreshBrow() {
  if (!IsReady()) return;
  browser_->Refresh(*this);
  Repaint(true);
  if (browser_->Valid) {
    UpdateVertBar();
    UpdateHorzBar();
  }
}

IFDKeyStr TqvBrow::CurrentKey() {
  return IsReady() ? browser_->CurrentKey() : IFDKeyStr();
}

int32_t TqvBrow::CurrentRef() {
  return IsReady() ? browser_->CurrentRef() : 0;
}

// 5 means the panel is not ready and 1 means the cursor row is empty; otherwise this is the
// browser's read result, where 0 means the record was read.
int TqvBrow::ReadCurrent() {
  if (!IsReady()) return 5;
  RowRec& row = browser_->Row(browser_->GetCurRow());
  if (row.Ref <= 0) return 1;  // an empty window has no record under the cursor
  return browser_->ReadCurrentRow(*this, row);
}

bool TqvBrow::ReadCurrentRecord() {
  if (ReadCurrent() == 0) return true;
  User().ShowInfo(kMsgRecordNotRead);
  return false;
}

// The record is read first so the hooks see it. The before-delete hook can veto, and then the user
// is asked. After the delete, the key is built from the database's current record, the next one by
// default, and the list is positioned there.
void TqvBrow::DeleteCurrent() {
  if (!ReadCurrentRecord() || !DoBefore_Loesch()) return;
  if (!User().AskYesNo(" L\xF6schen " + DoLoesch_Feld())) return;
  if (!DoDatensatz_Loeschen()) return;
  IFDKeyStr key;
  db_->BuildKey(static_cast<uint16_t>(GetKeyNr()), key);
  GotoKey(key, db_->GetCurrentRef());
  RefreshBrow();
  update();
}

// Asks only after Esc set askOnClose_. The flag is cleared on every call, so a later close does
// not ask again.
void TqvBrow::CanCloseModule(bool& canClose) {
  canClose = true;
  if (askOnClose_) {
    canClose = User().AskYesNo("Modul \"" + ToAnsi(Caption()) + "\" beenden");
  }
  askOnClose_ = false;
}

// ---- paging and columns ----

void TqvBrow::AfterMove() {
  Repaint(true);
  UpdateVertBar();
  UpdateHorzBar();
}

void TqvBrow::GoFirstPage() {
  if (!IsReady()) return;
  browser_->GoFirst(*this);
  AfterMove();
}

void TqvBrow::GoLastPage() {
  if (!IsReady()) return;
  browser_->GoLast(*this);
  AfterMove();
}

// Moves by a whole window of VisibleRows records.
void TqvBrow::PageDown() {
  if (!IsReady()) return;
  uint16_t moved = 0;
  browser_->ForwardBy(*this, VisibleRows, 1, true, moved);
  AfterMove();
}

void TqvBrow::PageUp() {
  if (!IsReady()) return;
  uint16_t moved = 0;
  browser_->BackwardBy(*this, VisibleRows, 1, true, moved);
  AfterMove();
}

// Fixed columns never become the left column.
void TqvBrow::ColumnLeft() {
  if (Grid->LeftCol() > Grid->FixedCols()) Grid->SetLeftCol(Grid->LeftCol() - 1);
  UpdateHorzBar();
}

void TqvBrow::ColumnRight() {
  if (Grid->LeftCol() < Grid->ColCount() - 1) Grid->SetLeftCol(Grid->LeftCol() + 1);
  UpdateHorzBar();
}

void TqvBrow::LastColumn() {
  if (Grid->LeftCol() < Grid->ColCount() - 1) Grid->SetLeftCol(Grid->ColCount() - 1);
  UpdateHorzBar();
}

void TqvBrow::FirstColumn() {
  if (Grid->LeftCol() > Grid->FixedCols()) Grid->SetLeftCol(Grid->FixedCols());
}

// Within the filled rows only the cursor moves. At the last filled row, or in an empty window, the
// browser steps one record forward. The saved left column is put back, so the horizontal position
// survives.
void TqvBrow::NextRow() {
  if (!IsReady()) return;
  const int left = Grid->LeftCol();
  TKBrowser& b = *browser_;
  const uint16_t last = b.LastFilledRow();
  if (last != 0 && b.GetCurRow() < last) {
    b.SetCurRow(static_cast<uint16_t>(b.GetCurRow() + 1));
    Grid->SetRow(b.GetCurRow());
  } else {
    uint16_t moved = 0;
    b.ForwardBy(*this, 1, 0, true, moved);
    if (b.Valid && b.Refreshed) {
      Repaint(true);
    } else if (b.Valid && moved == 1 && VisibleRows != 1) {
      // The same last filled row after a one-record step means the window scrolled. A changed one
      // means the row was added to a window that was not full, so the cursor follows it.
      if (b.LastFilledRow() == last) {
        Repaint(true);  // the window scrolled
      } else {
        b.SetCurRow(static_cast<uint16_t>(b.GetCurRow() + 1));  // the window was not full
        Grid->SetRow(b.GetCurRow());
      }
    }
  }
  Grid->SetLeftCol(left);
  Repaint(false);
  UpdateVertBar();
  UpdateHorzBar();
}

void TqvBrow::PrevRow() {
  if (!IsReady()) return;
  const int left = Grid->LeftCol();
  TKBrowser& b = *browser_;
  // The browser is asked to step back only from the top row; elsewhere only the cursor moves.
  if (b.GetCurRow() == 1) {
    uint16_t moved = 0;
    b.BackwardBy(*this, 1, 0, true, moved);
    if (b.Valid && (b.Refreshed || (moved == 1 && VisibleRows != 1))) Repaint(true);
  } else {
    b.SetCurRow(static_cast<uint16_t>(b.GetCurRow() - 1));
    Grid->SetRow(b.GetCurRow());
  }
  Grid->SetLeftCol(left);
  Repaint(false);
  UpdateVertBar();
  UpdateHorzBar();
}

// ---- keys ----

void TqvBrow::keyPressEvent(QKeyEvent* e) {
  int key = VirtualKeyOf(e);
  KeyDown(key, ShiftStateOf(e->modifiers()));
  // KeyDown zeroes a handled key, so only unhandled keys reach the base panel.
  if (key != 0) TPanel::keyPressEvent(e);
}

void TqvBrow::KeyDown(int& key, TShiftState shift) {
  if (key != 0 && HandleKey(shift, key)) key = 0;
}

bool TqvBrow::eventFilter(QObject* watched, QEvent* event) {
  const bool sortBox =
      watched == SortBox || (SortBox->lineEdit() != nullptr && watched == SortBox->lineEdit());
  if (sortBox && event->type() == QEvent::KeyPress) {
    auto* e = static_cast<QKeyEvent*>(event);
    int key = VirtualKeyOf(e);
    KeyDown(key, ShiftStateOf(e->modifiers()));
    // Returning true swallows the key in the sort box; an unhandled key goes on to the box.
    return key == 0;
  }
  return TPanel::eventFilter(watched, event);
}

// Letters and digits (and the codes 97 to 122) typed without Shift, Alt or Ctrl belong to the
// search text; every other key goes to the panel first.
void TqvBrow::SearchKeyDown(int& key, TShiftState shift) {
  const bool plain = (shift & (ssShift | ssAlt | ssCtrl)) == 0;
  const bool typed =
      (key >= 48 && key <= 57) || (key >= 65 && key <= 90) || (key >= 97 && key <= 122);
  // The key is left untouched so the search edit receives the character.
  if (plain && typed) return;
  KeyDown(key, shift);
}

bool TqvBrow::PanelOrGridFocused() const {
  return hasFocus() || Grid->hasFocus();
}

bool TqvBrow::HandleKey(TShiftState shift, int key) {
  if (!browser_) return false;
  bool keepSearch = false;
  // Any modifier goes to the shifted handler. A handled key clears the search text unless the
  // handler set keepSearch.
  const bool handled = (shift & (ssShift | ssAlt | ssCtrl)) != 0
                           ? HandleShifted(shift, key, keepSearch)
                           : HandlePlain(key, keepSearch);
  if (handled && !keepSearch) SetSearchQuietly(QString());
  return handled;
}

bool TqvBrow::HandleShifted(TShiftState shift, int key, bool&) {
  // Only Ctrl alone navigates; Ctrl+Shift and the others go to the post-command hook.
  if (shift == ssCtrl) {
    switch (key) {
      case VK_PRIOR:
      case VK_HOME:
        GoFirstPage();
        return true;
      case VK_NEXT:
      case VK_END:
        GoLastPage();
        return true;
      case VK_LEFT:
        ScrollLeft();
        return true;
      case VK_RIGHT:
        ScrollRight();
        return true;
      default:
        break;
    }
  }
  return DoProcessPostCommand();
}

bool TqvBrow::HandleEnter(bool& keepSearch) {
  // Focus on the list wins. In the search field, a search-field Enter hook keeps the text;
  // otherwise OnBrowEnter is used. The key counts as handled even when neither hook is set.
  if (PanelOrGridFocused() && OnBrowEnter) {
    OnBrowEnter();
    return true;
  }
  if (SearchEdit->hasFocus()) {
    if (OnBrowSuchfeldEnter) {
      keepSearch = true;
      OnBrowSuchfeldEnter();
    } else if (OnBrowEnter) {
      OnBrowEnter();
    }
    return true;
  }
  return DoProcessPostCommand();
}

bool TqvBrow::HandleEsc() {
  if (!PanelOrGridFocused()) return DoProcessPostCommand();
  // Marks the next CanCloseModule to ask. Esc counts as handled whatever the hook returns.
  askOnClose_ = true;
  DoProcessPostCommand();
  return true;
}

bool TqvBrow::HandlePlain(int key, bool& keepSearch) {
  switch (key) {
    case VK_RETURN:
      return HandleEnter(keepSearch);
    case VK_ESCAPE:
      return HandleEsc();
    case VK_PRIOR:
      PageUp();
      return true;
    case VK_NEXT:
      PageDown();
      return true;
    // Without Ctrl, End and Home move between columns; with Ctrl they go to the first or last
    // page.
    case VK_END:
      LastColumn();
      return true;
    case VK_HOME:
      FirstColumn();
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      // Outside the list, Left and Right stay with the search edit's cursor.
      if (!PanelOrGridFocused()) return false;
      key == VK_LEFT ? ColumnLeft() : ColumnRight();
      return true;
    case VK_UP:
    case VK_DOWN:
      // Up and Down in the sort box are left to the combo box.
      if (SortBox->hasFocus() || (SortBox->lineEdit() && SortBox->lineEdit()->hasFocus()))
        return false;
      key == VK_UP ? PrevRow() : NextRow();
      return true;
    case VK_DELETE:
      if (PanelOrGridFocused()) {
        DeleteCurrent();
        return true;
      }
      // Delete outside the list belongs to the search text, so the text is kept.
      keepSearch = true;
      return DoProcessPostCommand();
    default:
      return DoProcessPostCommand();
  }
}

void TqvBrow::SetSearchQuietly(const QString& text) {
  // QuickSearch returns at once while this flag is set, so a text set here starts no search.
  suppressSearch_ = true;
  SearchEdit->setText(text);
  suppressSearch_ = false;
}

// ---- mouse and wheel ----

void TqvBrow::GridMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) {
  dragPending_ = false;
  int col = 0;
  int row = 0;
  if (!IsReady() || !Grid->MouseToCell(QPoint(x, y), col, row)) return;
  // A header click picks the sort entry that matches the column and re-sorts; a column with no
  // sort entry does nothing.
  if (row < Grid->FixedRows()) {
    const int entry = ColumnSortIndex(col);
    if (entry < 0) return;
    SortBox->SetItemIndex(entry);
    SortChanged();
    return;
  }
  const bool right = button == Qt::RightButton;
  browser_->SetCurRow(static_cast<uint16_t>(row));
  Grid->SetRow(browser_->GetCurRow());
  // Mode 1 is Ctrl or the right button, 2 is Shift, and 0 is a plain click.
  DoAddSelectRow((shift & ssCtrl) || right ? 1 : ((shift & ssShift) ? 2 : 0));
  if (right && OnGetSelectRow) OnGetSelectRow();
  PaintRow(browser_->GetCurRow(), true);
  UpdateVertBar();
  UpdateHorzBar();
  // A drag is armed only for a non-right button, and only when dragging is allowed.
  if (!NoDrag && !right) {
    dragPending_ = true;
    dragStart_ = QPoint(x, y);
  }
  Repaint(false);
}

void TqvBrow::GridMouseMove(int x, int y) {
  int col = 0;
  int row = 0;
  const bool overSortable = IsReady() && Grid->MouseToCell(QPoint(x, y), col, row) &&
                            row < Grid->FixedRows() && ColumnSortIndex(col) >= 0;
  if (overSortable)
    Grid->setCursor(Qt::PointingHandCursor);
  else if (Grid->cursor().shape() == Qt::PointingHandCursor)
    Grid->setCursor(Qt::ArrowCursor);
  if (!dragPending_ || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
  if ((QPoint(x, y) - dragStart_).manhattanLength() < QApplication::startDragDistance()) return;
  // Dragging a row hands its text to the drop target.
  dragPending_ = false;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setText(FromAnsi(browser_->Row(browser_->GetCurRow()).Line(1).View()));
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction);
}

void TqvBrow::GridDblClick() {
  // The hook runs only when the record under the cursor could be read.
  if (OnBrowDoppelKlick && ReadCurrentRecord()) OnBrowDoppelKlick();
}

void TqvBrow::GridWheel(bool up, bool& handled) {
  handled = true;
  if (OnBrowScroll) OnBrowScroll();
  // Each wheel event moves exactly one row, whatever the size of the delta.
  up ? PrevRow() : NextRow();
}

void TqvBrow::wheelEvent(QWheelEvent* e) {
  bool handled = false;
  // A positive vertical delta is up; zero, as from a purely horizontal wheel, counts as down.
  GridWheel(e->angleDelta().y() > 0, handled);
  e->accept();
}

int TqvBrow::ColumnSortIndex(int i) {
  // Only columns 0 to 49 with a nonzero key number can sort. The first sort entry whose key number
  // matches is returned, otherwise -1.
  if (i < 0 || i >= 50 || columnKeys_[static_cast<size_t>(i)] == 0) return -1;
  for (int j = 0; j < SortBox->count(); ++j) {
    IFDKeyStr l;
    IFDKeyStr h;
    if (DoSortList2Key(j, l, h) == columnKeys_[static_cast<size_t>(i)]) return j;
  }
  return -1;
}

// ---- scroll bars ----

void TqvBrow::ScrollBarScroll(TScrollBar* bar, TScrollCode code, int pos) {
  if (OnBrowScroll) OnBrowScroll();
  if (bar == VertBar) {
    // Every event of the vertical bar, whatever its code, jumps to the record for the thumb's
    // position.
    ThumbGoto(pos);
    return;
  }
  switch (code) {
    case TScrollCode::scLineUp:
    case TScrollCode::scPageUp:
      ScrollLeft();
      break;
    case TScrollCode::scLineDown:
    case TScrollCode::scPageDown:
      ScrollRight();
      break;
    case TScrollCode::scPosition:
      Grid->SetLeftCol(pos);
      UpdateHorzBar();
      break;
    case TScrollCode::scTop:
      FirstColumn();
      break;
    case TScrollCode::scBottom:
      LastColumn();
      break;
    default:
      break;
  }
}

void TqvBrow::ThumbGoto(int pos) {
  if (!IsReady()) return;
  int32_t ref = 0;
  IFDKeyStr key;
  // A negative position is clamped to 0, the start of the index.
  browser_->KeyForThumb(*this, static_cast<uint16_t>(std::max(pos, 0)), Scale, ref, key);
  GotoKey(key, ref);
}

// ---- sort order and quick search ----

void TqvBrow::SortChanged() {
  if (!IsReady()) return;
  IFDKeyStr low;
  IFDKeyStr high;
  const int k = DoSortList2Key(SortBox->ItemIndex(), low, high);
  // 0 means the hook gives no key number for the entry; the current order gives nothing to do.
  if (k == 0 || k == GetKeyNr()) return;
  // The reference is taken before the switch. ReadCurrent then loads the record so BuildKey can
  // form its key in the new order.
  const int32_t ref = browser_->CurrentRef();
  SetKeyNr(static_cast<uint16_t>(k));
  SetKeyRange(low.View(), high.View());
  ReadCurrent();
  // The record under the cursor stays there in the new order.
  IFDKeyStr key;
  db_->BuildKey(static_cast<uint16_t>(k), key);
  GotoKey(key, ref);
  DoSetHeaderFooter();
  FirstColumn();
  SetSearchQuietly(QString());
}

IFDKeyStr TqvBrow::QuickSearchKey() {
  ShortStr text;
  SearchEdit->GetValueStr(&text, sizeof text);
  IFDKeyStr key;
  key.Assign(KeyUpcase(text.View()).View());
  // A hook result replaces the upcased text entirely.
  if (OnSuchFeld2KeyStr) key.Assign(OnSuchFeld2KeyStr());
  return key;
}

void TqvBrow::QuickSearch() {
  if (suppressSearch_ || !IsReady()) return;
  IFDKeyStr key;
  try {
    key = QuickSearchKey();
  } catch (const std::exception& e) {
    // A search text the order cannot use (a non-number in a number order) is reported as the
    // main loop reports it, and the list stays where it is.
    if (auto* app = TApplication::Instance()) app->ShowException(e);
    return;
  }
  // An empty key starts no search, so the list stays put.
  if (key.Len == 0) return;
  const uint16_t k = static_cast<uint16_t>(GetKeyNr());
  db_->SearchRec(k, key);
  if (IFDResult == 0) {
    IFDKeyStr found;
    db_->BuildKey(k, found);
    // When the found key does not begin with the text, the previous entry is taken. If stepping
    // back fails, the search is repeated so the found entry comes back.
    if (found.View().substr(0, key.Len) != key.View()) {
      db_->PrevRec(k);  // the entry just before a text no key begins with
      if (IFDResult != 0) db_->SearchRec(k, key);
    }
  }
  if (IFDResult != 0) return;
  IFDKeyStr found;
  db_->BuildKey(k, found);
  GotoKey(found, 0);
}

// ---- the hooks ----

int TqvBrow::AcceptRow(RowRec&, bool&) {
  return 0;
}

int TqvBrow::BeforeBuildRows() {
  return 0;
}

void TqvBrow::BuildRowsFailed() {}

int TqvBrow::BuildRow(RowRec& rr) {
  if (rr.Status != kRowReadable) {
    rr.Line(1).Assign(kUnreadableRowText);
    return 1;
  }
  if (OnBuildRow) OnBuildRow(rr);
  ::DosToAnsi(rr.Line(1));
  return 0;
}

bool TqvBrow::DoProcessPostCommand() {
  // Without a browser or a hook the key counts as unhandled.
  return browser_ && OnProcessPostCommand ? OnProcessPostCommand() : false;
}

bool TqvBrow::DoInit_brDats() {
  return OnInit_brDats ? OnInit_brDats() : true;
}

void TqvBrow::DoEntf_brDats() {
  if (OnEntf_brDats) OnEntf_brDats();
}

bool TqvBrow::DoInit_F_Tasten() {
  // False tells the caller that no hook set up the function keys.
  if (!OnInit_F_Tasten) return false;
  OnInit_F_Tasten();
  return true;
}

void TqvBrow::DoSetHeaderFooter() {
  if (OnSetHeaderFooter) OnSetHeaderFooter();
}

void TqvBrow::DoWeitere_Befehle() {
  if (OnWeitere_Befehle) OnWeitere_Befehle();
}

bool TqvBrow::DoBefore_Loesch() {
  return OnBefore_Loesch ? OnBefore_Loesch() : true;
}

std::string TqvBrow::DoLoesch_Feld() {
  // This text fills the delete question.
  return OnLoesch_Feld ? OnLoesch_Feld() : std::string("Datensatz");
}

bool TqvBrow::DoDatensatz_Loeschen() {
  if (OnDatensatz_Loeschen) return OnDatensatz_Loeschen();
  // Without a hook, the database deletes and moves to the next record; success is read from
  // IFDResult.
  db_->Delete(DeleteThen::kNext);
  return IFDResult == 0;
}

bool TqvBrow::DoSuch_Eingabe() {
  return OnSuch_Eingabe ? OnSuch_Eingabe() : false;
}

void TqvBrow::DoInitSortList() {
  if (OnInitSortList) OnInitSortList();
}

int TqvBrow::DoSortList2Key(int i, IFDKeyStr& lKey, IFDKeyStr& hKey) {
  lKey.Clear();
  hKey.Clear();
  return OnSortList2Key ? OnSortList2Key(i, lKey, hKey) : 0;
}

void TqvBrow::DoAddSelectRow(int mode) {
  if (OnAddSelectRow) OnAddSelectRow(mode);
}

bool TqvBrow::IsRowSelected(int32_t ref) {
  // The hook's 0 means selected; with no hook, no row is selected.
  return OnFindeSelectRow && OnFindeSelectRow(ref) == 0;
}
