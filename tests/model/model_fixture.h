// A fresh program state per test: the document table with only the
// clipboard document, and helpers that build documents and items.
#pragma once

#include <gtest/gtest.h>

#include "model/document.h"
#include "model/model_check.h"
#include "model/new_document.h"
#include "model/spread.h"

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0 + (points < 0 ? -0.5 : 0.5)); }

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { InitDocumentTable(); }
    void TearDown() override {
        ShutDownDocumentTable();
        MasterGuidesMode = false;
    }

    // A new document of US letter pages with 36 pt margins.
    std::int16_t NewDocument(bool facing, bool automaticTextBox = false, const char* name = nullptr,
                             Fixed width = Pt(612), Fixed height = Pt(792)) {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        MasterGuidesMode = true;
        const std::int16_t slot =
            ApplyDocumentSetup(true, name, height, width, margins, facing, 1, Pt(12), automaticTextBox, 1);
        MasterGuidesMode = false;
        return slot;
    }

    static void ExpectConsistent() {
        const auto problems = CheckDocumentStructure();
        for (const auto& problem : problems) ADD_FAILURE() << problem;
    }
};
