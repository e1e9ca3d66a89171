#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

#include "frame/ReaderFrameFixture.h"
#include "support/Wait.h"
#include "velreader/frame/CChapterRuleDlg.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/frame/ChapterPane.h"
#include "velreader/frame/RuleHint.h"
#include "velreader/text/ChapterRulePresets.h"
#include "velreader/view/CVelReaderView.h"
#include "velreader/view/CViewTree.h"

using velmora::test::waitUntil;

namespace {

// A book whose chapters start with "【n】", which the built-in rule misses;
// each body line ends in `padding` letters.
QByteArray bracketBook(int chapters, int lines, int padding = 0) {
    QString text = QStringLiteral("书名：括号记\r\n");
    for (int c = 1; c <= chapters; ++c) {
        text += QStringLiteral("【%1】第%1段旅程\r\n").arg(c);
        for (int l = 1; l <= lines; ++l) {
            text += QStringLiteral("正文%1-%2，路还很长。").arg(c).arg(l) + QString(padding, u'x') +
                    QStringLiteral("\r\n");
        }
    }
    return text.toUtf8();
}

// A book of `chapters` chapters titled 第一章 … 第一百二十三章 …, whose body
// now and then has a line starting like a title ("第二天他回家了，…").
QByteArray longNumberBook(int chapters) {
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    const auto chinese = [&](int n) {
        QString out;
        if (n >= 100) {
            out += digits[n / 100] + QStringLiteral("百");
            n %= 100;
            if (n > 0 && n < 10) {
                out += digits[0];
            }
        }
        if (n >= 10) {
            out += (out.isEmpty() && n / 10 == 1 ? QString() : QString(digits[n / 10])) +
                   QStringLiteral("十");
            n %= 10;
        }
        return n > 0 ? out + digits[n] : out;
    };
    QString text = QStringLiteral("\r\n");
    for (int c = 1; c <= chapters; ++c) {
        text += QStringLiteral("第%1章 远行\r\n").arg(chinese(c));
        text += QStringLiteral("　　他走了很远的路。\r\n");
        if (c % 5 == 0) {
            text += QStringLiteral("第二天他回家了，天还没亮。\r\n");
        }
    }
    return text.toUtf8();
}

// A book the built-in rule cuts well: 第n章 titles and plain body lines.
QByteArray bookWithTitles(int chapters) {
    QString text = QStringLiteral("\r\n");
    for (int c = 1; c <= chapters; ++c) {
        text += QStringLiteral("第%1章 旅程\r\n　　路还很长。\r\n").arg(c);
    }
    return text.toUtf8();
}

class ChapterRuleFrameTest : public ReaderFrameFixture {
protected:
    QString writeBook(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Opens "目录规则…", runs `inside` on the dialog while it is shown.
    void withRuleDialog(const std::function<void(CChapterRuleDlg&)>& inside) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CChapterRuleDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            inside(*dialog);
            ran = true;
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        QAction* command = m_frame->action(CMainFrame::ID_CHAPTER_RULES);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        EXPECT_TRUE(ran);
    }

    static void preview(CChapterRuleDlg& dialog, const QString& rule) {
        dialog.ruleBox()->setCurrentText(rule);
        dialog.previewButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog.isPreviewing(); }, 10000));
    }

    QStringList treeTitles() const {
        QStringList titles;
        const QTreeWidgetItem* root = m_frame->chapterTree()->topLevelItem(0);
        for (int k = 0; root && k < root->childCount(); ++k) {
            titles.append(root->child(k)->text(0));
        }
        return titles;
    }
};

TEST_F(ChapterRuleFrameTest, APreviewedRuleCutsTheBookNowAndAtEveryOpen) {
    const QString path = writeBook(QStringLiteral("括号.txt"), bracketBook(30, 20));
    ASSERT_TRUE(m_frame->OpenFile(path));
    ASSERT_EQ(m_frame->readingView()->book()->nChapterCount, 1);

    withRuleDialog([&](CChapterRuleDlg& dialog) {
        preview(dialog, QStringLiteral("^第.+章"));
        EXPECT_EQ(dialog.warning()->text(), QStringLiteral("这条规则在本书中找不到任何章节标题。"));
        preview(dialog, QStringLiteral("^【\\d+】"));
        EXPECT_TRUE(dialog.summary()->text().startsWith(QStringLiteral("共 31 章。最长的一章：")));
        EXPECT_TRUE(dialog.warning()->text().isEmpty());
        EXPECT_TRUE(dialog.titles()->toPlainText().startsWith(
            QStringLiteral("书名：括号记\n【1】第1段旅程\n【2】第2段旅程\n")));
        // Changing the text after the preview needs a new one.
        dialog.ruleBox()->setCurrentText(QStringLiteral("^【\\d+"));
        EXPECT_FALSE(dialog.applyButton()->isEnabled());
        dialog.ruleBox()->setCurrentText(QStringLiteral("^【\\d+】"));
        ASSERT_TRUE(dialog.applyButton()->isEnabled());
        dialog.applyButton()->click();
    });
    EXPECT_EQ(m_frame->readingView()->book()->nChapterCount, 31);
    ASSERT_EQ(treeTitles().size(), 31);
    EXPECT_EQ(treeTitles().at(5), QStringLiteral("【5】第5段旅程"));

    // The next start opens it cut the same way; another book keeps the built-in rule.
    startFrame();
    ASSERT_TRUE(m_frame->OpenFile(path));
    EXPECT_EQ(m_frame->readingView()->book()->nChapterCount, 31);
    const QString other = writeBook(QStringLiteral("另一本.txt"), bracketBook(5, 5));
    ASSERT_TRUE(m_frame->OpenFile(other));
    EXPECT_EQ(m_frame->readingView()->book()->nChapterCount, 1);
}

// The built-in rule stays the default; when it cuts a book wrongly, the
// chapter pane says so once the book shows, without a box, and offers the
// preset that fits, which 目录规则 then shows chosen and previewed.
TEST_F(ChapterRuleFrameTest, ABookCutWronglyGetsAHintOfThePresetThatFits) {
    const QString wrong = writeBook(QStringLiteral("长章.txt"), longNumberBook(130));
    ASSERT_TRUE(m_frame->OpenFile(wrong));
    EXPECT_NE(m_frame->readingView()->book()->nChapterCount, 131);  // the built-in rule's cut
    QWidget* hint = m_frame->chapterPaneContents()->hint();
    ASSERT_TRUE(waitUntil([&] { return hint->isVisible(); }, 20000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QString preset = ChapterRulePresets::all().front().name;
    EXPECT_TRUE(hint->findChild<QLabel*>()->text().contains(preset));

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CChapterRuleDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->suggestion()->text().contains(preset));
        EXPECT_EQ(dialog->presetBox()->currentText(), preset);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isPreviewing(); }, 10000));
        EXPECT_TRUE(dialog->summary()->text().startsWith(QStringLiteral("共 131 章。")));
        ASSERT_TRUE(dialog->applyButton()->isEnabled());
        dialog->applyButton()->click();
        shown = true;
    });
    hint->findChild<QPushButton*>(QStringLiteral("RuleHintTry"))->click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(m_frame->readingView()->book()->nChapterCount, 131);
    EXPECT_FALSE(hint->isVisible());

    // A book the built-in rule cuts well gets no hint.
    const QString right = writeBook(QStringLiteral("括号.txt"), bookWithTitles(40));
    ASSERT_TRUE(m_frame->OpenFile(right));
    ASSERT_TRUE(waitUntil([&] { return !m_frame->ruleHint().isRunning(); }, 20000));
    QTest::qWait(50);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(ChapterRuleFrameTest, ARuleForEveryBookAndARunawayRuleThatIsStopped) {
    const QString first = writeBook(QStringLiteral("一.txt"), bracketBook(4, 100, 60));
    const QString second = writeBook(QStringLiteral("二.txt"), bracketBook(6, 5));
    ASSERT_TRUE(m_frame->OpenFile(first));
    withRuleDialog([&](CChapterRuleDlg& dialog) {
        EXPECT_EQ(dialog.ruleBox()->currentText(), QStringLiteral("（内置规则）"));
        dialog.ruleBox()->setCurrentText(QStringLiteral("第(章"));
        EXPECT_TRUE(dialog.warning()->text().startsWith(QStringLiteral("规则有误")));
        EXPECT_FALSE(dialog.previewButton()->isEnabled());

        // Every line makes this one backtrack for as long as the engine lets it.
        dialog.setPreviewLimit(300);
        preview(dialog, QStringLiteral("^(.|..|.+)+\\d$"));
        EXPECT_TRUE(dialog.warning()->text().startsWith(QStringLiteral("规则运行超过")));
        EXPECT_FALSE(dialog.applyButton()->isEnabled());

        dialog.everyBookButton()->setChecked(true);
        preview(dialog, QStringLiteral("^【\\d+】"));
        dialog.applyButton()->click();
    });
    EXPECT_EQ(m_frame->readingView()->book()->nChapterCount, 5);
    ASSERT_TRUE(m_frame->OpenFile(second));
    EXPECT_EQ(m_frame->readingView()->book()->nChapterCount, 7);
}

// A later copy of the program hands over a book while the dialog is up.
TEST_F(ChapterRuleFrameTest, ABookHandedOverMeanwhileKeepsItsOwnChapters) {
    const QString first = writeBook(QStringLiteral("一.txt"), bracketBook(4, 10));
    const QString second = writeBook(QStringLiteral("二.txt"), bracketBook(6, 5));
    ASSERT_TRUE(m_frame->OpenFile(first));
    withRuleDialog([&](CChapterRuleDlg& dialog) {
        preview(dialog, QStringLiteral("^【\\d+】"));
        ASSERT_TRUE(m_frame->OpenFile(second));
        dialog.applyButton()->click();
    });
    const CVelReaderView* view = m_frame->readingView();
    EXPECT_EQ(view->book()->path(), second);
    EXPECT_EQ(view->book()->nChapterCount, 1);
    EXPECT_EQ(treeTitles().size(), 1);

    // The rule was for the first book, which is cut by it when opened again.
    ASSERT_TRUE(m_frame->OpenFile(first));
    EXPECT_EQ(view->book()->nChapterCount, 5);
}

}  // namespace
