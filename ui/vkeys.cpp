/*
 * Translates between Qt keys with modifiers and Windows virtual-key codes, and turns Qt's modifier
 * flags into the program's shift-state bits. Digits, letters and F1..F12 are mapped by arithmetic,
 * since both code sets number them in a row. Other keys come from two tables: keypad entries are
 * tried only when the keypad modifier is set, and plain entries otherwise.
 */
#include "ui/vkeys.h"

#include <QKeyEvent>
#include <utility>

namespace {

// Keys off the keypad with their own codes.
constexpr std::pair<int, int> kPlainKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE},    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},        {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Plus, VK_OEM_PLUS},    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},  {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Udiaeresis, VK_OEM_1}, {Qt::Key_Odiaeresis, VK_OEM_3},
    {Qt::Key_ssharp, VK_OEM_4},     {Qt::Key_Adiaeresis, VK_OEM_7},
};

// Keys of the keypad: digits and the arithmetic keys.
constexpr std::pair<int, int> kKeypadKeys[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
    {Qt::Key_Enter, VK_RETURN},
};

}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers mods) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

int VirtualKey(int qtKey, Qt::KeyboardModifiers mods) {
  const bool keypad = (mods & Qt::KeypadModifier) != 0;
  // Key_7 with the keypad modifier gives VK_NUMPAD0 + 7 = 0x67; without it, Qt's code 0x37 already
  // equals the virtual-key code.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
  if (keypad) {
    for (auto [qt, vk] : kKeypadKeys) {
      if (qt == qtKey) return vk;
    }
  }
  // Enter without the keypad modifier still becomes VK_RETURN, because the plain table holds only
  // Return.
  if (qtKey == Qt::Key_Enter) return VK_RETURN;
  for (auto [qt, vk] : kPlainKeys) {
    if (qt == qtKey) return vk;
  }
  return 0;
}

int VirtualKeyOf(const QKeyEvent* e) {
  return VirtualKey(e->key(), e->modifiers());
}

Qt::Key QtKeyOf(int vk, Qt::KeyboardModifiers* mods) {
  // The modifier is reset first, so a plain key or an unknown code reports none.
  if (mods != nullptr) *mods = Qt::NoModifier;
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) return static_cast<Qt::Key>(vk);
  if (vk >= VK_F1 && vk <= VK_F12) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
  // Codes 0x60..0x6F set the keypad modifier; those up to VK_NUMPAD0 + 9 are digits, so VK_NUMPAD0
  // + 3 returns Key_3.
  if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) {
    if (mods != nullptr) *mods = Qt::KeypadModifier;
    if (vk <= VK_NUMPAD0 + 9) return static_cast<Qt::Key>(Qt::Key_0 + (vk - VK_NUMPAD0));
    for (auto [qt, code] : kKeypadKeys) {
      if (code == vk) return static_cast<Qt::Key>(qt);
    }
  }
  for (auto [qt, code] : kPlainKeys) {
    if (code == vk) return static_cast<Qt::Key>(qt);
  }
  return Qt::Key_unknown;
}
