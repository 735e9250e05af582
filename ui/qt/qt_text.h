// Text conversions between the logic's UTF-8 strings and Qt: plain
// conversion, and the system's message texts where ";" and "\r\n" both mean
// a line break.
#pragma once

#include <string>

class QString;

namespace orv::ui::qt {

QString toQt(const std::string& utf8);
std::string fromQt(const QString& text);

// A message as shown: ";" and "\r\n" (and a lone "\r") become new lines.
QString messageText(const std::string& utf8);

}  // namespace orv::ui::qt
