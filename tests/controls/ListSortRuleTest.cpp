#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "shared/controls/ListSortRule.h"

using velmora::controls::compareListTexts;

namespace {

struct OrderCase {
    const char16_t* first;
    const char16_t* second;
    int expected;  // sign of the comparison
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << QString::fromUtf16(c.first).toStdString() << " vs "
        << QString::fromUtf16(c.second).toStdString();
}

class ListSortRuleTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ListSortRuleTest, OrdersTwoTextsAndTheReverse) {
    const OrderCase& c = GetParam();
    const QString a = QString::fromUtf16(c.first);
    const QString b = QString::fromUtf16(c.second);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(compareListTexts(a, b)), c.expected)
        << a.toStdString() << " vs " << b.toStdString();
    EXPECT_EQ(sign(compareListTexts(b, a)), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListSortRuleTest,
    ::testing::Values(
        // Numbers compare by value, not as text.
        OrderCase{u"9", u"10.5", -1}, OrderCase{u"100", u"99.99", 1}, OrderCase{u"2.50", u"2.5", 0},
        // An empty text counts as a number (0); a second "." ends the number.
        OrderCase{u"", u"0.1", -1}, OrderCase{u"1.2.3", u"1.2", 0}, OrderCase{u".5", u"0.4", 1},
        // dd/dd/dddd compares the year first, then the middle pair, then the first.
        OrderCase{u"01/02/2014", u"01/01/2015", -1}, OrderCase{u"31/12/2013", u"01/01/2014", -1},
        OrderCase{u"02/01/2015", u"01/02/2015", -1}, OrderCase{u"05/06/2015", u"05/06/2015", 0},
        // Anything else, and mixes, compare as text.
        OrderCase{u"apple", u"banana", -1}, OrderCase{u"10", u"10a", -1},
        OrderCase{u"1/2/2014", u"01/02/2014", 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
