/*
 * Writes a day number through the engine's date picture formatter.
 */
#include "app/datetext.h"

#include "engine/dateconv.h"

std::string DayText(int32_t day) {
  return std::string(FormatDatePicture("dd.mm.yyyy", day).View());
}
