// Dash and stripe styles taken to another document.
#include "tests/program_resources.h"
#include "typography/dash_style_copy.h"

#include <cstring>

#include "../text/text_fixture.h"
#include "geometry/stroke/dash_stripe.h"

namespace {

using DashStyleCopy = TextTest;

TEST_F(DashStyleCopy, ASameNamedStyleIsReusedAndANewOneAddedUnderANewId) {
    const std::int16_t other = NewDocument();
    ASSERT_GE(other, 0);
    DocumentRecord* source = GetDocumentRecord(slot_);
    DocumentRecord* destination = GetDocumentRecord(other);
    DisposeHandleAndClear(&source->dashStyles);
    DisposeHandleAndClear(&destination->dashStyles);
    source->dashStyles = test_resources::DefaultDashStyles();
    destination->dashStyles = test_resources::DefaultDashStyles();
    ASSERT_GT(CountDashStyles(source->dashStyles), 2);
    const std::int32_t count = CountDashStyles(destination->dashStyles);
    // A style of the source whose name the destination has in other letters.
    DashStyleRecord* second = FindDashStyleById(source->dashStyles, 1);
    ASSERT_NE(second, nullptr);
    std::string upper = second->name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::strcpy(FindDashStyleById(destination->dashStyles, 1)->name, upper.c_str());
    EXPECT_EQ(MapDashStyleFromDocument(slot_, other, 1), 1);
    EXPECT_EQ(CountDashStyles(destination->dashStyles), count);
    // A style the destination lacks arrives with an id of its own.
    DashStyleRecord added = *second;
    std::strcpy(added.name, "Railway");
    added.id = 40;
    const std::int32_t sourceCount = CountDashStyles(source->dashStyles);
    ASSERT_TRUE(ResizeHandle(source->dashStyles, (sourceCount + 1) * static_cast<std::int32_t>(sizeof added)));
    DerefHandleAs<DashStyleRecord>(source->dashStyles)[sourceCount] = added;
    const std::uint16_t id = MapDashStyleFromDocument(slot_, other, 40);
    EXPECT_NE(id, 0);
    ASSERT_NE(FindDashStyleById(destination->dashStyles, id), nullptr);
    EXPECT_STREQ(FindDashStyleById(destination->dashStyles, id)->name, "Railway");
    EXPECT_EQ(CountDashStyles(destination->dashStyles), count + 1);
    EXPECT_EQ(MapDashStyleFromDocument(slot_, other, 40), id) << "added once";
    EXPECT_EQ(MapDashStyleFromDocument(slot_, other, 999), 0) << "an id the source lacks is solid";
}

}  // namespace
