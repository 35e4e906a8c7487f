// Item services for modules: ids, names and the walk over a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "model/item_list.h"
#include "plugins/item_entries.h"
#include "plugins/program_host_functions.h"
#include "ui/alert_answers.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class ItemEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_GE(NewDocument(false), 0);
    }
    // A plain box on the first document spread, in front of the one given.
    ItemRecord* Box(ItemRecord* after = nullptr) {
        return AddBox(GetSpreadByIndex(1), kItemPlain, {Pt(10), Pt(10), Pt(50), Pt(50)}, after);
    }
};

std::vector<ItemRecord*> gVisited;
int gAlerts = 0;
std::int16_t CountAlert(const AlertQuestion&) {
    gAlerts++;
    return 1;
}
std::int16_t gStopAt = -1;
std::int16_t Visit(void* item) {
    gVisited.push_back(static_cast<ItemRecord*>(item));
    return static_cast<std::int16_t>(static_cast<std::int16_t>(gVisited.size()) == gStopAt ? 5 : 0);
}

TEST_F(ItemEntries, NamesAreCutToThirtyOneCharactersAndFound) {
    ItemRecord* a = Box();
    ItemRecord* b = Box();
    std::uint8_t name[41];
    name[0] = 40;
    std::memset(name + 1, 'n', 40);
    EXPECT_EQ(Entry<decltype(&SetItemName)>(223)(a, name), kErrorNameTooLong);
    EXPECT_EQ(name[0], 31);
    std::uint8_t read[32] = {};
    ASSERT_EQ(Entry<decltype(&GetItemName)>(224)(a, read), 0);
    EXPECT_EQ(read[0], 31);
    EXPECT_EQ(std::memcmp(read, name, 32), 0);
    EXPECT_EQ(Entry<decltype(&GetItemName)>(224)(b, read), 1) << "no name";
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(name, 0, -1), a);
    const std::uint8_t other[] = {3, 'a', 'b', 'c'};
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(other, 0, -1), nullptr);
    // A null name finds by id, and only items that carry a name.
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(nullptr, a->itemNumber, -1), a);
    EXPECT_EQ(Entry<decltype(&FindItemByName)>(225)(nullptr, b->itemNumber, -1), nullptr);

    auto getId = Entry<decltype(&GetItemId)>(227);
    const std::uint32_t id = getId(b, 1);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(getId(b, 1), id);
    EXPECT_EQ(Entry<decltype(&FindItemById)>(228)(id), b);
}

TEST_F(ItemEntries, TheWalkVisitsTopLevelItemsLastFirstAndStopsOnAnAnswer) {
    ItemRecord* first = Box();
    ItemRecord* second = Box(first);
    ItemRecord* third = Box(second);
    auto walk = Entry<decltype(&ForEachItem)>(2545);
    gVisited.clear();
    gStopAt = -1;
    walk(1, 1, &Visit, 0);
    EXPECT_TRUE(gVisited.empty()) << "flags 0 call nothing";

    walk(1, 1, &Visit, 0x3);
    const auto at = [&](ItemRecord* item) { return std::find(gVisited.begin(), gVisited.end(), item) - gVisited.begin(); };
    const auto n = static_cast<std::ptrdiff_t>(gVisited.size());
    ASSERT_LT(at(first), n);
    ASSERT_LT(at(second), n);
    ASSERT_LT(at(third), n);
    // Stacking order is first, second, third: visited from the last.
    EXPECT_LT(at(third), at(second));
    EXPECT_LT(at(second), at(first));

    gVisited.clear();
    gStopAt = 2;
    gAlerts = 0;
    const AlertAnswerHook previous = SetAlertAnswerHook(CountAlert);
    walk(1, 1, &Visit, 0x3);
    SetAlertAnswerHook(previous);
    EXPECT_EQ(gVisited.size(), 2u) << "the second answer stops the walk";
    EXPECT_EQ(gAlerts, 1) << "and the user hears of it";
}

}  // namespace
