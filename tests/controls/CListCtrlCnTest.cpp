/*
 * Drives a list control with simulated mouse events and checks what it draws, what it reports
 * under the mouse and how rows, columns and sorting stay consistent. A cell's type decides how it
 * reacts: type 1 splits its text at '|' into separate captions, type 2 answers over its text and
 * type 3 over the whole cell. GetClickedButton is up to date as soon as the mouse has moved, so
 * the tests move first and then read the answer or click. The list must be shown and exposed
 * before its cells are measured or grabbed.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <ostream>
#include <string>

#include "shared/controls/CHeaderCtrlCn.h"
#include "shared/controls/CListCtrlCn.h"

using velmora::controls::CListCtrlCn;

namespace {

const QColor kRed(255, 0, 0);

// Loose enough for the blended edges of red glyphs: (255, 128, 128), half way to white, passes.
// The row background (252, 245, 143) fails, because its red leads its green by only 7.
bool isRedInk(QRgb pixel) {
    return qRed(pixel) > 150 && qRed(pixel) - qGreen(pixel) > 60 && qRed(pixel) - qBlue(pixel) > 60;
}

// A shown list with a name column and one action column.
class ListFixture : public ::testing::Test {
protected:
    // Three rows named 第1本 to 第3本. Columns 1 and 2 start without text, and each test fills the
    // cells it needs.
    void SetUp() override {
        list.resize(420, 220);
        list.InsertColumn(0, QStringLiteral("书名"), Qt::AlignLeft, 100);
        list.InsertColumn(1, QStringLiteral("操作"), Qt::AlignHCenter, 120);
        list.InsertColumn(2, QStringLiteral("备注"), Qt::AlignLeft, 120);
        for (int row = 0; row < 3; ++row) {
            list.InsertItem(row, QStringLiteral("第%1本").arg(row + 1));
            list.GetItemData(row)->dwUserData = quintptr(100 + row);
        }
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QWidget* viewport() { return list.viewport(); }
    // The rectangle is in viewport coordinates, the same ones the mouse events use.
    QRect cellRect(int row, int column) {
        return list.visualRect(list.model()->index(row, column));
    }

    // Moves the mouse to `pos` of the viewport and returns what the list says is under it.
    CListCtrlCn::ClickedButton hover(const QPoint& pos) {
        // A move to where the mouse already is delivers nothing: come from aside.
        QTest::mouseMove(viewport(), pos + QPoint(1, 0));
        QTest::mouseMove(viewport(), pos);
        return list.GetClickedButton();
    }

    CListCtrlCn list;
};

// Runs of equal answers met when the mouse sweeps across a cell's middle line.
struct HitRun {
    QString caption;
    // Viewport x of the run's first and last position, both inclusive.
    int first;
    int last;
};

// The parameter is the alignment of the column that holds the captions.
class ButtonListTest : public ::testing::TestWithParam<Qt::Alignment> {};

// The captions must answer exactly where they are drawn, whatever the alignment,
// and the separator between them must answer nothing.
TEST_P(ButtonListTest, EachCaptionAnswersOverItsDrawnTextAndTheSeparatorOverNothing) {
    CListCtrlCn aligned;
    aligned.resize(420, 160);
    aligned.InsertColumn(0, QStringLiteral("书名"), Qt::AlignLeft, 100);
    aligned.InsertColumn(1, QStringLiteral("操作"), GetParam(), 120);
    aligned.InsertItem(0, QStringLiteral("三国演义"));
    aligned.SetItemText(0, 1, QStringLiteral("继续阅读|移除"));
    aligned.SetCellType(0, 1, 1, kRed);
    aligned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aligned));

    const QRect cell = aligned.visualRect(aligned.model()->index(0, 1));
    const int y = cell.center().y();
    const QImage image = aligned.viewport()->grab().toImage();
    std::vector<int> inkColumns;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        // A column counts as ink once one of seven pixels, from 4 above to 2 below the middle
        // line, is red. The break adds each x only once, and in rising order, so front() and
        // back() are the outer edges of the drawn text.
        for (int dy = -4; dy <= 2; ++dy) {
            if (isRedInk(image.pixel(x, y + dy))) {
                inkColumns.push_back(x);
                break;
            }
        }
    }
    ASSERT_GT(inkColumns.size(), 10u) << "the captions were not drawn";

    std::vector<HitRun> runs;
    // Starts outside the cell, so that the step to its first column is a real move too.
    QTest::mouseMove(aligned.viewport(), QPoint(cell.left() - 5, y));
    for (int x = cell.left(); x <= cell.right(); ++x) {
        QTest::mouseMove(aligned.viewport(), QPoint(x, y));
        const QString caption = aligned.GetClickedButton().strText;
        // A change of caption opens a new run. Centred text gives five: nothing, 继续阅读, nothing,
        // 移除, nothing.
        if (runs.empty() || runs.back().caption != caption) {
            runs.push_back({caption, x, x});
        } else {
            runs.back().last = x;
        }
    }
    std::vector<HitRun> buttons;
    for (const HitRun& run : runs) {
        if (!run.caption.isEmpty()) {
            buttons.push_back(run);
        }
    }
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].caption, QStringLiteral("继续阅读"));
    EXPECT_EQ(buttons[1].caption, QStringLiteral("移除"));
    // At least one x between the captions must answer nothing: if the first ends at 60, the second
    // may start at 62 but not at 61.
    ASSERT_LT(buttons[0].last + 1, buttons[1].first) << "no gap for the separator";

    // The drawn text starts in the first caption and ends in the second, give or
    // take the glyphs' side bearings; the separator's ink lies in the gap.
    EXPECT_NEAR(inkColumns.front(), buttons[0].first, 2);
    EXPECT_NEAR(inkColumns.back(), buttons[1].last, 2);
    const bool separatorInGap = std::any_of(inkColumns.begin(), inkColumns.end(), [&](int x) {
        return x > buttons[0].last && x < buttons[1].first;
    });
    EXPECT_TRUE(separatorInGap);

    // Clicks report the caption under the mouse; a click on the separator none.
    QSignalSpy clicks(&aligned, &CListCtrlCn::rowClicked);
    // Falls inside the gap even when that is one pixel wide: for 60 and 62 the result is 123 / 2 =
    // 61.
    const int separator = (buttons[0].last + buttons[1].first + 1) / 2;
    const std::pair<int, QString> expected[] = {
        {(buttons[0].first + buttons[0].last) / 2, QStringLiteral("继续阅读")},
        {separator, QString()},
        {(buttons[1].first + buttons[1].last) / 2, QStringLiteral("移除")},
    };
    for (const auto& [x, caption] : expected) {
        QTest::mouseMove(aligned.viewport(), QPoint(x, y));
        QTest::mouseClick(aligned.viewport(), Qt::LeftButton, {}, QPoint(x, y));
        ASSERT_FALSE(clicks.isEmpty());
        // The separator too reports a click on row 0; only its caption is empty. Taking the signal
        // off the spy keeps it from serving as proof for the next click.
        EXPECT_EQ(clicks.takeLast().at(0).toInt(), 0);
        EXPECT_EQ(aligned.GetClickedButton().strText, caption) << "at x " << x;
        EXPECT_EQ(aligned.GetClickedButton().nType, caption.isEmpty() ? 0 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, ButtonListTest,
                         ::testing::Values(Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so each alignment is spelled out.
                             return info.param == Qt::AlignHCenter ? std::string("Centre")
                                    : info.param == Qt::AlignLeft  ? std::string("Left")
                                                                   : std::string("Right");
                         });

TEST_F(ListFixture, MovingOffAButtonWithinTheCellClearsTheCaption) {
    list.SetItemText(0, 1, QStringLiteral("修改|删除"));
    list.SetCellType(0, 1, 1, kRed);
    const QRect cell = cellRect(0, 1);
    // Somewhere over a caption, then the empty right end of the same cell.
    QString found;
    for (int x = cell.left(); x <= cell.right() && found.isEmpty(); ++x) {
        found = hover(QPoint(x, cell.center().y())).strText;
    }
    ASSERT_FALSE(found.isEmpty());
    // The captions are centred in the column, so its last few pixels are free of them.
    const QPoint empty(cell.right() - 2, cell.center().y());
    EXPECT_EQ(hover(empty).nType, 0);
    QSignalSpy clicks(&list, &CListCtrlCn::rowClicked);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, empty);
    // The click still counts as a click on the row; it just carries no caption.
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(list.GetClickedButton().strText, QString());
}

TEST_F(ListFixture, WholeTextAndWholeCellButtonsAnswerWithTheirFixedTexts) {
    list.SetItemText(1, 1, QStringLiteral("打开"));
    list.SetCellType(1, 1, 2, kRed);
    list.SetItemText(2, 1, QStringLiteral("设置"));
    list.SetCellType(2, 1, 3, kRed);

    const QRect textCell = cellRect(1, 1);
    // Types 2 and 3 have a single button, so they answer with a fixed text and not with the text
    // of the cell.
    EXPECT_EQ(hover(textCell.center()).strText, QStringLiteral("2类按钮被选中"));
    EXPECT_EQ(hover(textCell.center()).nType, 2);
    // This point is inside the cell but left of its centred text, where type 2 does not answer.
    EXPECT_EQ(hover(QPoint(textCell.left() + 2, textCell.center().y())).nType, 0);

    const QRect wholeCell = cellRect(2, 1);
    // The same distance from the left edge does count for type 3, even one pixel below the top of
    // the cell.
    EXPECT_EQ(hover(QPoint(wholeCell.left() + 2, wholeCell.top() + 1)).strText,
              QStringLiteral("单元格按钮"));
    EXPECT_EQ(hover(cellRect(2, 0).center()).nType, 0);
}

TEST_F(ListFixture, AnEmptyButtonListOffersNoButtonAndAForbiddenCursor) {
    // The cell has the button type but no text, so there is no caption to hit, not even at its
    // centre.
    list.SetCellType(0, 1, 1, kRed);
    EXPECT_EQ(hover(cellRect(0, 1).center()).nType, 0);
    EXPECT_EQ(viewport()->cursor().shape(), Qt::ForbiddenCursor);
}

TEST_F(ListFixture, RowsShowTheSelectionAndHoverColours) {
    list.selectRow(0);
    hover(cellRect(1, 2).center());
    ASSERT_EQ(list.GetHotItem(), 1);
    const QImage image = viewport()->grab().toImage();
    const auto background = [&](int row) {
        const QRect cell = cellRect(row, 2);
        // The sample is taken in the top right corner of a column without text, so no glyph can
        // hide the background.
        return QColor(image.pixel(cell.right() - 1, cell.top() + 1));
    };
    EXPECT_EQ(background(0), QColor(252, 245, 143));
    EXPECT_EQ(background(1), QColor(252, 240, 193));
    EXPECT_EQ(background(2), QColor(Qt::white));

    // Leaving the list clears the hover row.
    QEvent leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the hover row can be checked at once; -1 means no
    // row.
    QCoreApplication::sendEvent(viewport(), &leave);
    EXPECT_EQ(list.GetHotItem(), -1);
}

TEST_F(ListFixture, TooltipsShowACellsTextUpToEightyCharacters) {
    const QString longText(100, u'长');
    list.SetItemText(0, 2, longText);
    // The text is cut to its first 80 characters, with no ellipsis added.
    EXPECT_EQ(list.model()->data(list.model()->index(0, 2), Qt::ToolTipRole).toString(),
              longText.left(80));
    EXPECT_EQ(list.model()->data(list.model()->index(0, 0), Qt::ToolTipRole).toString(),
              QStringLiteral("第1本"));
    // An empty cell gives an invalid QVariant rather than an empty string, so there is no tooltip
    // to show.
    EXPECT_FALSE(list.model()->data(list.model()->index(1, 2), Qt::ToolTipRole).isValid());
}

TEST_F(ListFixture, ColumnsCannotBeResizedByTheirDividers) {
    QWidget* header = list.header()->viewport();
    const int width = list.header()->sectionSize(0);
    // One pixel inside the right edge of the first section, where a header with movable dividers
    // would start a resize.
    const QPoint divider(width - 1, list.header()->height() / 2);
    QTest::mousePress(header, Qt::LeftButton, {}, divider);
    QTest::mouseMove(header, divider + QPoint(40, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, divider + QPoint(40, 0));
    // In Qt's own item views a double click on a divider fits the column to its contents, so this
    // way of resizing is tried as well.
    QTest::mouseDClick(header, Qt::LeftButton, {}, divider);
    QTest::mouseRelease(header, Qt::LeftButton, {}, divider);  // a double click ends released
    EXPECT_EQ(list.header()->sectionSize(0), width);
}

// The header measures its captions (Chinese and Latin) in its own face rather
// than the bold one a standard header uses, and is as tall as that one times
// its scale.
TEST_F(ListFixture, HeaderIsAsTallAsAStandardOneTimesItsScale) {
    list.InsertColumn(3, QStringLiteral("Note"), Qt::AlignLeft, 60);
    QHeaderView standard(Qt::Horizontal);
    standard.setModel(list.model());
    // Both headers get the same font, so that the heights differ only by the bold face and the
    // scale.
    standard.setFont(list.header()->font());
    // The cast drops the fraction: a standard height of 23 gives 32.2 and so a header of 32.
    EXPECT_EQ(list.header()->sizeHint().height(), int(1.4f * float(standard.sizeHint().height())));
    EXPECT_EQ(list.header()->height(), list.header()->sizeHint().height());
}

TEST_F(ListFixture, ColumnsAddedAfterRowsGiveEveryRowACell) {
    for (int row = 0; row < list.GetItemCount(); ++row) {
        list.SetItemText(row, 1, QStringLiteral("修改|删除"));
        list.SetItemText(row, 2, QStringLiteral("备注%1").arg(row));
    }
    // Inserting at 1 moves the old columns 1 and 2 to 2 and 3. Row 0 goes from 第1本, 修改|删除, 备注0 to
    // 第1本, an empty cell, 修改|删除, 备注0.
    list.InsertColumn(1, QStringLiteral("作者"), Qt::AlignLeft, 80);
    ASSERT_EQ(list.GetColumnCount(), 4);
    for (int row = 0; row < list.GetItemCount(); ++row) {
        EXPECT_EQ(list.GetItemData(row)->arrCel.size(), 4);
        // The texts after the new column move along with it.
        EXPECT_EQ(list.GetItemText(row, 0), QStringLiteral("第%1本").arg(row + 1));
        EXPECT_EQ(list.GetItemText(row, 1), QString());
        EXPECT_EQ(list.GetItemText(row, 2), QStringLiteral("修改|删除"));
        EXPECT_EQ(list.GetItemText(row, 3), QStringLiteral("备注%1").arg(row));
    }
    // And the last position appends.
    list.InsertColumn(4, QStringLiteral("页数"), Qt::AlignLeft, 40);
    EXPECT_EQ(list.GetItemText(2, 3), QStringLiteral("备注2"));
    EXPECT_EQ(list.GetItemText(2, 4), QString());
}

// Rows that look alike or carry equal texts share them; a change to one row
// must stay in that row.
TEST_F(ListFixture, ChangingOneRowLeavesRowsThatLookedTheSameAlone) {
    // Makes the button cells of all three rows identical before row 1 is changed.
    for (int row = 0; row < 3; ++row) {
        list.SetItemText(row, 1, QStringLiteral("修改|删除"));
        list.SetCellType(row, 1, velmora::controls::kCellButtonList, kRed);
    }
    list.SetCellType(1, 1, velmora::controls::kCellTextButton, Qt::blue);
    list.SetItemText(1, 1, QStringLiteral("打开"));
    // Writes into the row's record past the setters, so the cell reached through GetItemData must
    // already belong to this row alone.
    list.GetItemData(2)->arrCel[2].clrText = Qt::green;

    for (int row : {0, 2}) {
        EXPECT_EQ(list.GetCell(row, 1)->nType, velmora::controls::kCellButtonList) << row;
        EXPECT_EQ(list.GetCell(row, 1)->clrText, kRed) << row;
        EXPECT_EQ(list.GetItemText(row, 1), QStringLiteral("修改|删除")) << row;
    }
    EXPECT_EQ(list.GetCell(1, 1)->nType, velmora::controls::kCellTextButton);
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("打开"));
    // Black is the text colour of a cell that was never given one, so the green of row 2 has not
    // spread.
    EXPECT_EQ(list.GetCell(0, 2)->clrText, QColor(Qt::black));
    EXPECT_EQ(list.GetCell(2, 2)->clrText, QColor(Qt::green));
}

struct SortCase {
    const char* name;
    QStringList texts;     // in insertion order
    QList<int> ascending;  // row indices of `texts` in ascending order
};

// gtest finds this overload by argument-dependent lookup and prints the name in its messages;
// without it a failing parameter would appear as raw bytes.
void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class SortTest : public ::testing::TestWithParam<SortCase> {};

// Clicking a header twice sorts up, then down; rows keep their records.
TEST_P(SortTest, ClickingAHeaderTwiceSortsUpThenDown) {
    const SortCase& c = GetParam();
    CListCtrlCn list;
    list.resize(400, 240);
    list.InsertColumn(0, QStringLiteral("序号"), Qt::AlignLeft, 60);
    list.InsertColumn(1, QStringLiteral("值"), Qt::AlignLeft, 150);
    for (int i = 0; i < c.texts.size(); ++i) {
        list.InsertItem(i, QString::number(i));
        list.SetItemText(i, 1, c.texts[i]);
        // Tags the record with its insertion index, so that the order can be read back after
        // sorting.
        list.GetItemData(i)->dwUserData = quintptr(i);
    }
    list.selectRow(0);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    QSignalSpy headerNotes(&list, &CListCtrlCn::headerNotified);
    const auto clickHeader = [&] {
        QWidget* header = list.header()->viewport();
        // 20 pixels into the section keeps the click clear of the divider at its left edge, which
        // would not count as a click on the caption.
        QTest::mouseClick(
            header, Qt::LeftButton, {},
            QPoint(list.header()->sectionViewportPosition(1) + 20, list.header()->height() / 2));
    };
    // Returns the insertion indices from top to bottom, checking on the way that each text moved
    // together with its record. For the numbers the first click gives 3, 1, 0, 2, which is 0.5, 9,
    // 10.5, 100.
    const auto order = [&] {
        QList<int> rows;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const int original = int(list.GetItemData(row)->dwUserData);
            EXPECT_EQ(list.GetItemText(row, 1), c.texts[original]) << "record left its row";
            rows.append(original);
        }
        return rows;
    };

    clickHeader();
    EXPECT_EQ(order(), c.ascending);
    EXPECT_EQ(list.header()->sortColumn(), 1);
    EXPECT_TRUE(list.header()->sortAscending());
    // The selection follows its row.
    EXPECT_EQ(int(list.GetItemData(list.GetSelectedItem())->dwUserData), 0);

    clickHeader();
    // The plain reverse is the only valid answer because no case has two equal texts; with ties a
    // stable sort could differ from it.
    QList<int> descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(order(), descending);
    EXPECT_FALSE(list.header()->sortAscending());
    EXPECT_EQ(headerNotes.size(), 2);
}

// The numbers and dates would come out differently if compared as text: "100" would come before
// "9", and 01/01/2015 before 01/02/2014. The dates are read day first, as 31/12/2013 shows, and
// sort by year, then month, then day.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SortTest,
    ::testing::Values(SortCase{"Numbers",
                               {QStringLiteral("10.5"), QStringLiteral("9"), QStringLiteral("100"),
                                QStringLiteral("0.5")},
                               {3, 1, 0, 2}},
                      SortCase{"Dates",
                               {QStringLiteral("01/01/2015"), QStringLiteral("01/02/2014"),
                                QStringLiteral("31/12/2013"), QStringLiteral("02/01/2015")},
                               {2, 1, 0, 3}},
                      SortCase{"Text",
                               {QStringLiteral("pear"), QStringLiteral("apple"),
                                QStringLiteral("orange"), QStringLiteral("banana")},
                               {1, 3, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
