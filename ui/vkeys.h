// Windows virtual-key codes, which the key handling of the windows is written in, and the mapping
// between them and Qt's keys.
#pragma once

#include <Qt>

class QKeyEvent;

enum : int {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_NUMPAD0 = 0x60,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F12 = 0x7B,
  VK_OEM_1 = 0xBA,
  VK_OEM_PLUS = 0xBB,
  VK_OEM_COMMA = 0xBC,
  VK_OEM_MINUS = 0xBD,
  VK_OEM_PERIOD = 0xBE,
  VK_OEM_3 = 0xC0,
  VK_OEM_4 = 0xDB,
  VK_OEM_7 = 0xDE
};
// Digits "0".."9" are 0x30..0x39 and letters "A".."Z" 0x41..0x5A.

// The shift state of a key or mouse event.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

TShiftState ShiftStateOf(Qt::KeyboardModifiers mods);

// The virtual-key code of a Qt key (keypad keys by the keypad modifier); 0 when it has none.
// The German umlaut and sharp-s keys give the codes of their places on a German keyboard.
int VirtualKey(int qtKey, Qt::KeyboardModifiers mods);
int VirtualKeyOf(const QKeyEvent* e);

// The Qt key that sends a virtual-key code; keypad codes set the keypad modifier.
// Qt::Key_unknown when there is none.
Qt::Key QtKeyOf(int vk, Qt::KeyboardModifiers* mods = nullptr);
