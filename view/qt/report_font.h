// The fonts of the panes and the conversion of 8-bit report texts to and
// from what Qt displays.
#pragma once

#include <QFont>
#include <QString>

#include <string>
#include <string_view>

// "Courier New" (or the face the system substitutes for it) when that is
// fixed-pitch, else the system's fixed-pitch font, at `tenths` tenths of a point.
QFont reportFont(int tenths);
// The form's own font (names and types panes, dialogs).
QFont formFont();
// Text for display: valid UTF-8 is decoded as such, any other byte string as
// Latin-1 (one character per byte), so nothing is lost or replaced.
QString displayText(std::string_view bytes);
