// Fonts of the report view and the display form of 8-bit texts.
#include "view/qt/report_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QUtf8StringView>

namespace {
const QString reportFamily = QStringLiteral("Courier New");
constexpr double tenthsPerPoint = 10.0;
constexpr int formFontPoints = 8;
}  // namespace

QFont reportFont(int tenths) {
    // "Courier New" resolves to the face the system gives that name (on
    // Debian with fonts-liberation, its metric-compatible Liberation Mono);
    // when what it resolves to is not fixed-pitch, the system's fixed font.
    QFont font(reportFamily);
    font.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(tenths / tenthsPerPoint);
    return font;
}

QFont formFont() {
    // The form's font is the application's face at 8 points, the size the
    // pane widths and tab stops were laid out for.
    QFont font = QApplication::font();
    font.setPointSize(formFontPoints);
    return font;
}

QString displayText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    if (QUtf8StringView(bytes.data(), size).isValidUtf8()) return QString::fromUtf8(bytes.data(), size);
    return QString::fromLatin1(bytes.data(), size);
}
