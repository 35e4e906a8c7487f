// Closing a document: modules hear of it (callback 47) while the document is
// still whole and current, and once for each document.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "tests/callback_subscriber.h"
#include "ui/framework_errors.h"

namespace {

struct Heard {
    std::int16_t callback;
    DocumentRecord* document;
    DocumentRecord* current;
    bool stillInUse;
};
std::vector<Heard> gHeard;

bool Listen(std::int16_t callback, void* record) {
    if (callback != kCallbackDocumentClosing) return false;
    auto* closing = static_cast<DocumentClosingCallbackRecord*>(record);
    // The record names the document by its number (byte 8, 16 bits).
    std::uint16_t number = 0;
    std::memcpy(&number, static_cast<const std::uint8_t*>(record) + 8, 2);
    DocumentRecord* document = GetDocumentRecord(static_cast<std::int16_t>(number));
    gHeard.push_back({static_cast<std::int16_t>(closing->callback), document, CurrentDocument,
                      document != nullptr && document->self != 0 && document->spreadList != kNoHandle});
    return false;
}

TEST(DocumentClosing, ModulesHearOfEachDocumentBeforeItIsFreed) {
    InitDocumentTable();
    test_callbacks::Listen({kCallbackDocumentClosing}, Listen);
    gHeard.clear();
    const std::int16_t first = CreateDocumentWindow("Document1");
    const std::int16_t second = CreateDocumentWindow("Document2");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    DocumentRecord* closing = GetDocumentRecord(first);
    DisposeDocument(closing);
    DisposeDocument(closing);  // a free slot closes nothing
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].callback, kCallbackDocumentClosing);
    EXPECT_EQ(gHeard[0].document, closing);
    EXPECT_EQ(gHeard[0].current, closing) << "the closing document is current";
    EXPECT_TRUE(gHeard[0].stillInUse) << "its content is still there";
    DisposeDocument(GetDocumentRecord(second));
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[1].document, GetDocumentRecord(second));
    test_callbacks::StopHost();
    ShutDownDocumentTable();
}

}  // namespace
