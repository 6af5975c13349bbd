#include "drawing/OverviewLabels.h"

#include "drawing/TableNodePainter.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace ketterly;
using canvas::OverviewLabel;
using canvas::OverviewName;

namespace {

std::vector<OverviewLabel> place(const std::vector<OverviewName>& names) {
    return canvas::placeOverviewLabels(names, canvas::overviewLabelFont());
}

const OverviewLabel* labelOf(const std::vector<OverviewLabel>& labels, std::size_t index) {
    for (const auto& label : labels)
        if (label.index == index)
            return &label;
    return nullptr;
}

double width(const QString& text) {
    return QFontMetricsF(canvas::overviewLabelFont()).horizontalAdvance(text);
}

} // namespace

// Where each name goes: inside its node when it fits; beyond a narrow node, on one line or
// wrapped, where that meets no other name; else shortened to the node; or left out.
TEST(OverviewLabels, PlaceEachNameWhereItReadsWithoutMeetingAnother) {
    const double wide = width("customer_addresses");
    const struct Case {
        const char* what;
        std::vector<OverviewName> names;
        QStringList expected; // per name: its lines joined by "|", "" for none
    } cases[] = {
        {"fits inside", {{QRectF(0, 0, wide + 20, 20), "customer_addresses"}}, {"customer_addresses"}},
        {"alone, reaches beyond its node",
         {{QRectF(0, 0, 30, 8), "customer_addresses"}},
         {"customer_addresses"}},
        {"wraps where two lines fit the node",
         {{QRectF(0, 0, width("addresses") + 10, 40), "customer_addresses"}},
         {"customer_|addresses"}},
        {"camel case breaks between words",
         {{QRectF(0, 0, width("Details") + 30, 40), "InvoiceDetails"}},
         {"Invoice|Details"}},
        {"neighbours close by: each keeps to its node, shortened",
         {{QRectF(0, 0, 60, 8), "customer_addresses"}, {QRectF(64, 0, 60, 8), "shipment_addresses"}},
         {"", ""}}, // filled below: both elided
        {"too narrow to shorten: only where it meets no other",
         {{QRectF(0, 0, 6, 8), "orders"}, {QRectF(8, 0, 6, 8), "items"}},
         {"orders", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto labels = place(c.names);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const OverviewLabel* label = labelOf(labels, i);
            if (std::string(c.what).starts_with("neighbours")) {
                ASSERT_TRUE(label);
                ASSERT_EQ(label->lines.size(), 1);
                EXPECT_TRUE(label->lines[0].endsWith(QChar(0x2026))) << label->lines[0].toStdString();
                EXPECT_LE(label->rect.width(), c.names[i].node.width());
                continue;
            }
            if (c.expected[int(i)].isEmpty()) {
                EXPECT_FALSE(label) << label->lines.join("|").toStdString();
                continue;
            }
            ASSERT_TRUE(label);
            EXPECT_EQ(label->lines.join("|"), c.expected[int(i)]);
            EXPECT_EQ(label->rect.center(), c.names[i].node.center());
        }
        // No two labels meet.
        for (std::size_t a = 0; a < labels.size(); ++a)
            for (std::size_t b = a + 1; b < labels.size(); ++b)
                EXPECT_FALSE(labels[a].rect.intersects(labels[b].rect));
    }
}

// An earlier name reaching beyond its node never takes the room a later node needs for its own.
TEST(OverviewLabels, AWideNameLeavesTheNextNodesOwnNameItsRoom) {
    const std::vector<OverviewName> names{{QRectF(0, 0, 40, 10), "inventory_movements"},
                                          {QRectF(48, 0, 60, 10), "orders"}};
    const auto labels = place(names);
    const OverviewLabel* second = labelOf(labels, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->lines, QStringList{"orders"});
    const OverviewLabel* first = labelOf(labels, 0);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->rect.intersects(second->rect));
}

TEST(OverviewLabels, TheFormsBlendBetweenTheirScales) {
    EXPECT_EQ(canvas::overviewAmount(0.1), 1);
    EXPECT_EQ(canvas::overviewAmount(canvas::overviewScale), 1);
    EXPECT_DOUBLE_EQ(canvas::overviewAmount((canvas::overviewScale + canvas::overviewBlendEnd) / 2), 0.5);
    EXPECT_EQ(canvas::overviewAmount(canvas::overviewBlendEnd), 0);
    EXPECT_EQ(canvas::overviewAmount(2), 0);
    // The font stays legible on any screen: at least 10 pixels tall.
    EXPECT_GE(QFontMetricsF(canvas::overviewLabelFont()).ascent(), 10);
}
