/*
 * Checks that the icons handed out by StandardIcons::get are shared, reach the application's style
 * only when they are needed, and then look the same as the style's own. The fixture installs a
 * proxy over Fusion that counts the requests for each icon, so a test can see when a request got
 * through to the style. The style in use before is put back by name after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>

#include "velreader/frame/StandardIcons.h"

namespace {

// The application's style, counting how often it is asked for each icon.
class CountingStyle final : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override {
        ++asked[which];
        return QProxyStyle::standardIcon(which, option, widget);
    }

    mutable QHash<int, int> asked;
};

class StandardIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Remembered by name, not by pointer: the application deletes the style it replaces.
        m_before = QApplication::style()->name();
        m_style = new CountingStyle;
        QApplication::setStyle(m_style);  // the application owns it
    }
    // This also deletes the counting style, so m_style must not be used after it.
    void TearDown() override { QApplication::setStyle(m_before); }

    CountingStyle* m_style = nullptr;

private:
    QString m_before;
};

// Icons nothing in the program shows, so that no other test has drawn them.
TEST_F(StandardIconsTest, AnIconIsMadeOnceAndAsksTheStyleOnlyWhenDrawn) {
    const QIcon icon = StandardIcons::get(QStyle::SP_TrashIcon);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(StandardIcons::get(QStyle::SP_TrashIcon).cacheKey(), icon.cacheKey());
    // Two calls to get and a null check have not reached the style.
    EXPECT_EQ(m_style->asked.value(QStyle::SP_TrashIcon), 0);

    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(0, 0, 16, 16));
    EXPECT_FALSE(icon.pixmap(24).isNull());
    // Painting at 16 and a pixmap at 24 together cost one request, so a second size does not ask
    // again.
    EXPECT_EQ(m_style->asked.value(QStyle::SP_TrashIcon), 1);

    // Asking for a size is enough to need the style's icon; nothing has to be drawn.
    EXPECT_EQ(StandardIcons::get(QStyle::SP_DriveCDIcon).actualSize(QSize(16, 16)), QSize(16, 16));
    EXPECT_EQ(m_style->asked.value(QStyle::SP_DriveCDIcon), 1);
}

// The shared icons look exactly like the style's own at the sizes the frame
// shows them.
TEST_F(StandardIconsTest, ImagesAreTheStylesOwn) {
    for (const auto which : {QStyle::SP_FileIcon, QStyle::SP_MediaPlay,
                             QStyle::SP_MessageBoxInformation, QStyle::SP_DriveDVDIcon}) {
        // Taken straight from the style, past the shared icons, as the reference.
        const QIcon own = m_style->standardIcon(which);
        const QIcon shared = StandardIcons::get(which);
        EXPECT_EQ(shared.availableSizes(), own.availableSizes()) << which;
        for (const int size : {16, 24, 32}) {
            EXPECT_EQ(shared.actualSize(QSize(size, size)), own.actualSize(QSize(size, size)))
                << which << " at " << size;
            EXPECT_EQ(shared.pixmap(size).toImage(), own.pixmap(size).toImage())
                << which << " at " << size;
            EXPECT_EQ(shared.pixmap(size, QIcon::Disabled).toImage(),
                      own.pixmap(size, QIcon::Disabled).toImage())
                << which << " disabled at " << size;
        }
    }
}

}  // namespace
