#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <string>

#include "shared/controls/SkinFonts.h"

namespace {

// The family of the face that draws `text` in `font`, fallbacks included.
std::string drawingFamily(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.size() == 1 ? runs.first().rawFont().familyName().toStdString() : std::string();
}

// Chinese user interface text is drawn with Simplified Chinese glyph forms
// whatever the locale (without a Chinese one fontconfig prefers the Japanese
// faces), while Latin text keeps the desktop's own face.
TEST(SkinFontsTest, ApplicationFontDrawsChineseWithSimplifiedChineseFaces) {
    const QFont desktop = QApplication::font();
    const std::string desktopFamily = QFontInfo(desktop).family().toStdString();
    const std::string latinFamily = drawingFamily(QStringLiteral("Velmora"), desktop);

    velmora::controls::preferSimplifiedChineseFallback(*qApp);
    const QFont font = QApplication::font();
    QApplication::setFont(desktop);

    EXPECT_EQ(font.families().value(0).toStdString(), desktopFamily);
    EXPECT_EQ(drawingFamily(QStringLiteral("Velmora"), font), latinFamily);
    // 直 and 骨 have different glyph forms in Japanese and Chinese faces.
    EXPECT_EQ(drawingFamily(QStringLiteral("直骨"), font), "Noto Sans CJK SC");
    EXPECT_EQ(drawingFamily(QStringLiteral("直骨"), velmora::controls::cjkSansFont(12)),
              drawingFamily(QStringLiteral("直骨"), font));
}

}  // namespace
