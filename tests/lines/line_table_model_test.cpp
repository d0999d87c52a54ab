// The line list's model on its own: each listed line's values by role, typed,
// and by cell; sorts by every column keep equal lines in catalogue order and
// hold through a refill; places collected elsewhere under another sort are
// sorted as the sort kept now; a catalogue emptied under the rows reads empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lines/line_rows.h"
#include "lines/line_table_model.h"
#include "lines/line_view_values.h"
#include "tests/lines/line_view_fixture.h"

namespace tamsor::lines::testing {
namespace {

class LineTableModelTest : public ::testing::Test {
protected:
    LineTableModelTest() { MergeCatalogues(catalogues); }

    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < model.rowCount(); ++row) {
            texts.push_back(model.ReadCell(row, column));
        }
        return texts;
    }

    // Each row's host and the column's text, so that equal texts show their order.
    std::vector<std::pair<std::string, std::string>> Keyed(int column) const {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            rows.emplace_back(model.ReadCell(row, column), model.ReadCell(row, kColumnServer));
        }
        return rows;
    }

    Catalogues catalogues;
    // Latency by host: bj1 answered in 9 ms, gd2 in 5 ms, hb1 never.
    std::map<std::string, std::int64_t, std::less<>> ranks{
        {"bj1.example", 9000}, {"gd2.example", 5000}, {"hb1.example", 1'000'000'000}};
    LineTableModel model{
        [this](std::string_view host) {
            auto found = ranks.find(host);
            return found == ranks.end() ? std::string() : std::to_string(found->second / 1000);
        },
        [this](const std::vector<std::string_view>& hosts) {
            std::vector<std::int64_t> found;
            for (std::string_view host : hosts) {
                auto rank = ranks.find(host);
                found.push_back(rank == ranks.end() ? std::numeric_limits<std::int64_t>::max()
                                                    : rank->second);
            }
            return found;
        }};
};

TEST_F(LineTableModelTest, RolesGiveEachLinesTypedValuesAndCellsItsTexts) {
    model.ShowPlaces(catalogues.StaticLines, kStaticMode,
                     ListedPlaces(catalogues.StaticLines, std::nullopt));
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex zj = model.index(2, 0);
    EXPECT_EQ(zj.data(LineTableModel::ProvinceRole).toString().toStdString(), "浙江");
    EXPECT_EQ(zj.data(LineTableModel::CityRole).toString().toStdString(), "杭州");
    EXPECT_EQ(zj.data(LineTableModel::IspRole).toString().toStdString(), "电信");
    EXPECT_EQ(zj.data(LineTableModel::StatusRole).toInt(), 7);
    EXPECT_EQ(zj.data(LineTableModel::HostRole).toString().toStdString(), "zj1.example");
    EXPECT_EQ(zj.data(LineTableModel::StaticIpRole).toString().toStdString(), "10.0.0.3");
    EXPECT_FALSE(zj.data(LineTableModel::LatencyRole).isValid());  // not measured
    const std::vector<std::string> cells = {"",     "浙江",        "杭州",     "电信",
                                            "故障", "zj1.example", "10.0.0.3", ""};
    for (int c = 0; c < kLineTableColumnCount; ++c) {
        EXPECT_EQ(model.ReadCell(2, c), cells[static_cast<size_t>(c)]) << c;
        EXPECT_EQ(model.index(2, c).data().toString().toStdString(), cells[static_cast<size_t>(c)]);
    }

    // Dynamic lines show no static address; a measured host its figure.
    model.ShowPlaces(catalogues.DynamicLines, kDynamicMode,
                     ListedPlaces(catalogues.DynamicLines, std::string("北京")));
    ASSERT_EQ(model.rowCount(), 3);  // 北京市, 朝阳, and 河北's 北京周边
    EXPECT_EQ(model.ReadCell(0, kColumnLatency), "9");
    EXPECT_EQ(model.index(0, 0).data(LineTableModel::LatencyRole).toLongLong(), 9000);
    EXPECT_EQ(model.index(0, 0).data(LineTableModel::StaticIpRole).toString(), QString());
    EXPECT_EQ(Column(kColumnCity), (std::vector<std::string>{"北京市", "朝阳", "北京周边"}));
}

struct SortCase {
    int column;
    bool descending;
};

TEST_F(LineTableModelTest, EverySortIsStableAndHoldsThroughARefill) {
    const LinePlaces all = ListedPlaces(catalogues.DynamicLines, std::nullopt);
    model.ShowPlaces(catalogues.DynamicLines, kDynamicMode, all);
    const auto listed = Keyed(kColumnServer);
    const std::vector<SortCase> cases = {
        {kColumnProvince, false}, {kColumnProvince, true}, {kColumnCity, false},
        {kColumnIsp, false},      {kColumnIsp, true},      {kColumnStatus, false},
        {kColumnStatus, true},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << (c.descending ? " down" : " up"));
        // The expected order: the catalogue order, stably sorted by the column's text.
        model.SortBy(-1, false);
        model.ShowPlaces(catalogues.DynamicLines, kDynamicMode, all);
        auto expected = Keyed(c.column);
        std::stable_sort(expected.begin(), expected.end(), [&c](const auto& a, const auto& b) {
            return c.descending ? a.first > b.first : a.first < b.first;
        });
        model.SortBy(c.column, c.descending);
        EXPECT_EQ(Keyed(c.column), expected);
        model.ShowPlaces(catalogues.DynamicLines, kDynamicMode, all);
        EXPECT_EQ(Keyed(c.column), expected) << "after a refill";
    }
    EXPECT_EQ(listed.size(), 10U);

    // By latency: answered fastest first, then no answer, then not measured in
    // catalogue order; turned round, the other way with ties still in order.
    model.SortBy(-1, false);
    model.ShowPlaces(catalogues.DynamicLines, kDynamicMode, all);
    model.SortBy(kColumnLatency, false);
    const std::vector<std::string> hosts = Column(kColumnServer);
    std::vector<std::string> unmeasured;
    for (const auto& [text, host] : listed) {
        if (!ranks.count(host)) {
            unmeasured.push_back(host);
        }
    }
    EXPECT_EQ(std::vector<std::string>(hosts.begin(), hosts.begin() + 3),
              (std::vector<std::string>{"gd2.example", "bj1.example", "hb1.example"}));
    EXPECT_EQ(std::vector<std::string>(hosts.begin() + 3, hosts.end()), unmeasured);
    model.SortBy(kColumnLatency, true);
    const std::vector<std::string> down = Column(kColumnServer);
    EXPECT_EQ(std::vector<std::string>(down.end() - 3, down.end()),
              (std::vector<std::string>{"hb1.example", "bj1.example", "gd2.example"}));
}

TEST_F(LineTableModelTest, PendingPlacesAreSortedAsTheSortKeptWhenTakenIn) {
    model.SortBy(kColumnCity, true);
    std::promise<std::shared_ptr<SortedPlaces>> promise;
    model.ShowPendingPlaces(catalogues.DynamicLines, kDynamicMode, promise.get_future().share());
    EXPECT_EQ(model.rowCount(), 0);
    // Collected unsorted, as a worker started before the click collects them.
    promise.set_value(std::make_shared<SortedPlaces>(
        SortedPlaces{ListedPlaces(catalogues.DynamicLines, std::nullopt), -1, false}));
    model.FinishPendingRows(false);
    std::vector<std::string> cities = DynamicCities();
    std::sort(cities.begin(), cities.end(), std::greater<>());
    EXPECT_EQ(Column(kColumnCity), cities);

    // An abandoned collection lists nothing.
    std::optional<std::promise<std::shared_ptr<SortedPlaces>>> dropped(std::in_place);
    model.ShowPendingPlaces(catalogues.DynamicLines, kDynamicMode, dropped->get_future().share());
    dropped.reset();
    model.FinishPendingRows(true);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(LineTableModelTest, AModeWithoutTextsAndAnEmptiedCatalogueReadEmpty) {
    model.ShowPlaces(catalogues.StaticLines, "其他",
                     ListedPlaces(catalogues.StaticLines, std::nullopt));
    ASSERT_EQ(model.rowCount(), 3);
    for (int c = 0; c < kLineTableColumnCount; ++c) {
        EXPECT_EQ(Column(c), std::vector<std::string>(3)) << c;
    }
    model.ShowPlaces(catalogues.StaticLines, kStaticMode,
                     ListedPlaces(catalogues.StaticLines, std::nullopt));
    catalogues.StaticLines.groups.clear();
    EXPECT_EQ(model.ReadCell(1, kColumnCity), "");
    EXPECT_EQ(model.index(1, kColumnCity).data().toString(), QString());
    model.SortBy(kColumnCity, false);
    EXPECT_EQ(model.rowCount(), 3);
}

}  // namespace
}  // namespace tamsor::lines::testing
