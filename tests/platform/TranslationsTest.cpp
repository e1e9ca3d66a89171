#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "shared/platform/Translations.h"

namespace {

using velmora::platform::installChineseTranslations;

// The dialog's texts of one kind, sorted and joined, readable in a failure.
template <typename Widget>
std::string textsOf(const QWidget& dialog) {
    QStringList texts;
    for (const Widget* widget : dialog.findChildren<Widget*>()) {
        texts.append(widget->text());
    }
    texts.sort();
    return texts.join(u'|').toStdString();
}

// Runs before the translation is installed (the cases run in file order; each
// also runs alone under CTest).
TEST(Translations, AFolderWithoutAUsableFileLeavesTheTextsEnglish) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile broken(dir.filePath(QStringLiteral("broken/qtbase_zh_CN.qm")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("broken")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a translation");
    broken.close();

    for (const QString& folder : {dir.path(), dir.filePath(QStringLiteral("missing")),
                                  dir.filePath(QStringLiteral("broken"))}) {
        EXPECT_FALSE(installChineseTranslations(*qApp, folder)) << folder.toStdString();
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST(Translations, StandardDialogsAndButtonsSpeakChinese) {
    ASSERT_TRUE(installChineseTranslations(*qApp));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));

    // The removal question.
    QMessageBox question(QMessageBox::NoIcon, QString(),
                         QStringLiteral("确认将《书》从书架中移除？"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(textsOf<QPushButton>(question), "否(&N)|是(&Y)");
    EXPECT_EQ(question.text(), QStringLiteral("确认将《书》从书架中移除？"));

    // The find prompt.
    QInputDialog prompt;
    prompt.show();  // builds its buttons
    EXPECT_EQ(textsOf<QPushButton>(prompt), "取消|确定");
    prompt.hide();

    // The import dialog (Qt's own, as on a desktop without a native one).
    QFileDialog open;
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setFileMode(QFileDialog::ExistingFile);
    EXPECT_EQ(textsOf<QLabel>(open), "文件名称(&N)：|文件类型：|查找范围：");
    EXPECT_EQ(textsOf<QPushButton>(open), "取消|打开(&O)");
}

}  // namespace
