/*
 * Checks that text handed to MessageBox::show appears literally, with tags and links left as
 * typed. Since show blocks until the box is answered, a repeating timer reads the box from inside
 * the modal loop and then closes it, after which the test compares the copied values.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "shared/web/MessageBox.h"
#include "support/Wait.h"

using namespace velmora::web;

namespace {

// What a real box showed: its text format and the text of its label.
struct Shown {
    // Stays false when no box was found, which the default values below could not tell by
    // themselves.
    bool seen = false;
    Qt::TextFormat format = Qt::AutoText;
    QString labelText;
    Qt::TextFormat labelFormat = Qt::AutoText;
};

// Shows a real box and reads it from inside its modal loop, then answers it.
Shown showAndInspect(const MessageBoxRequest& request) {
    Shown shown;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick can come before the box is up; the timer repeats, so a later tick looks again.
        if (!box) {
            return;
        }
        shown.seen = true;
        shown.format = box->textFormat();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown.labelText = label->text();
            shown.labelFormat = label->textFormat();
        }
        // Ends the modal loop, so that show returns to showAndInspect.
        box->done(QMessageBox::Ok);
    });
    probe.start(10);
    MessageBox::show(request);
    return shown;
}

TEST(MessageBoxText, MarkupAndLinksAreShownLiterally) {
    const QStringList texts = {
        QStringLiteral("<b>x</b>"),
        QStringLiteral("<a href=\"file:///etc/passwd\">更新说明</a>"),
        QStringLiteral("发现新版本: 2.0.1.3\n<img src=\"file:///dev/zero\">"),
    };
    for (const QString& text : texts) {
        for (const auto buttons :
             {QMessageBox::StandardButtons(QMessageBox::Ok), QMessageBox::Yes | QMessageBox::No}) {
            const Shown shown = showAndInspect({nullptr, QStringLiteral("标题"), text, buttons});
            ASSERT_TRUE(shown.seen) << text.toStdString();
            EXPECT_EQ(shown.format, Qt::PlainText) << text.toStdString();
            EXPECT_EQ(shown.labelFormat, Qt::PlainText) << text.toStdString();
            EXPECT_EQ(shown.labelText, text);
        }
    }
}

}  // namespace
