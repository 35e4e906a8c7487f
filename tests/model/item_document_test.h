// A fresh document of one spread for the item geometry tests, with the
// current file version.
#pragma once

#include "model_fixture.h"

class ItemDocumentTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(NewDocument(false), 0);
    spread = GetSpreadByIndex(1);
    CurrentDocument->settings.documentVersion = 10;
  }
  SpreadRecord* spread = nullptr;
};
