// The words the Hyphenation Exceptions dialog refuses, with the characters it
// selects, and what typing keeps of a word.
#include <gtest/gtest.h>

#include <string>

#include "typography/exception_words.h"
#include "typography_fixture.h"

namespace {

class ExceptionWordsTest : public TypographyTest {};

TEST_F(ExceptionWordsTest, RefusedWordsSelectTheirFault) {
    struct Case {
        const char* word;
        ExceptionWordError error;
        std::int32_t start, end;
    };
    const std::string longest(33, 'a');
    for (const Case c : {
             Case{"print-er", ExceptionWordError::kNone, 0, 0},
             Case{"-abcde", ExceptionWordError::kEdge, 0, 1},
             Case{"abcde-", ExceptionWordError::kEdge, 5, 6},
             Case{"a-bcde", ExceptionWordError::kOneLetterBreak, 1, 2},
             Case{"abcd-e", ExceptionWordError::kOneLetterBreak, 4, 5},
             Case{"abc--de", ExceptionWordError::kRepeated, 3, 5},
             Case{"ab'cd's", ExceptionWordError::kPossessive, 5, 7},
             Case{"abcd", ExceptionWordError::kLength, 0, 4},
             Case{"ab-cd", ExceptionWordError::kLength, 0, 5},
             Case{longest.c_str(), ExceptionWordError::kLength, 0, 33},
             Case{"ab1cd-ef", ExceptionWordError::kBadCharacter, 2, 3},
             // A later kind wins only where it lies at or before the first.
             Case{"abc1de-", ExceptionWordError::kBadCharacter, 3, 4},
             Case{"-abc1de", ExceptionWordError::kEdge, 0, 1},
             Case{"ab''cdef", ExceptionWordError::kRepeated, 2, 4},
         }) {
        SCOPED_TRACE(c.word);
        const ExceptionWordCheck check = ValidateExceptionWord(c.word);
        EXPECT_EQ(check.error, c.error);
        if (c.error != ExceptionWordError::kNone) {
            EXPECT_EQ(check.selectStart, c.start);
            EXPECT_EQ(check.selectEnd, c.end);
        }
    }
}

TEST_F(ExceptionWordsTest, CleaningKeepsLettersAndApostrophes) {
    std::string text = "Print-er";
    EXPECT_TRUE(CleanExceptionWord(text));
    EXPECT_EQ(text, "Printer");
    text = "ab-c d";
    EXPECT_FALSE(CleanExceptionWord(text)) << "four letters are too few";
    EXPECT_EQ(text, "abcd");
    text = "don't";
    EXPECT_TRUE(CleanExceptionWord(text));
    EXPECT_EQ(text, "don't");
}

}  // namespace
