// The structure checker the print tests rely on: it passes a structured job
// and names each fault a spooler trips over.
#include "tests/print/dsc_checker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kJob =
    "%!PS-Adobe-3.0\n"
    "%%Creator: Vennar\n"
    "%%Title: Brochure\n"
    "%%CreationDate: 1 January 2027\n"
    "%%Pages: (atend)\n"
    "%%BoundingBox: 0 0 612 792\n"
    "%%DocumentMedia: Letter 612 792 0 () ()\n"
    "%%DocumentNeededResources: (none)\n"
    "%%DocumentSuppliedResources: procset Test 1 0\n"
    "%%EndComments\n"
    "%%BeginProlog\n"
    "%%BeginResource: procset Test 1 0\n"
    "/Test 10 dict def\n"
    "%%EndResource\n"
    "%%EndProlog\n"
    "%%BeginSetup\n"
    "%%EndSetup\n"
    "%%Page: 1 1\n"
    "%%BeginPageSetup\n"
    "%%EndPageSetup\n"
    "showpage\n"
    "%%PageTrailer\n"
    "%%Page: 2 2\n"
    "showpage\n"
    "%%PageTrailer\n"
    "%%Trailer\n"
    "%%Pages: 2\n"
    "%%EOF\n";

std::string Replaced(const std::string& from, const std::string& to) {
    std::string job = kJob;
    const std::size_t at = job.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? job : job.replace(at, from.size(), to);
}

TEST(DscChecker, PassesAStructuredJobAndNamesEachFault) {
    const dsc::Report good = dsc::Check(kJob);
    EXPECT_TRUE(good.Ok()) << good.Text();
    EXPECT_EQ(good.pages, 2);
    EXPECT_EQ(good.header.at("%%Pages"), "2") << "the trailer gives the (atend) value";
    ASSERT_EQ(good.pageRanges.size(), 2u);
    EXPECT_EQ(dsc::PageAlone(kJob, good, 2).find("%%Page: 1 1"), std::string::npos);

    struct Case {
        const char* what;
        std::string job;
        const char* problem;
    };
    const Case cases[] = {
        {"CR LF", Replaced("showpage\n", "showpage\r\n"), "a CR in a line"},
        {"a long line", Replaced("showpage\n", std::string(256, '0') + " pop showpage\n"), "longer than 255"},
        {"no %%EOF", kJob.substr(0, kJob.rfind("%%EOF")), "does not end with %%Trailer and %%EOF"},
        {"no page trailer", Replaced("showpage\n%%PageTrailer\n%%Page: 2", "showpage\n%%Page: 2"),
         "has no %%PageTrailer"},
        {"a page count that lies", Replaced("%%Pages: 2\n", "%%Pages: 3\n"), "%%Pages says 3"},
        {"an unclosed resource", Replaced("%%EndResource\n", ""), "does not close"},
        {"no media", Replaced("%%DocumentMedia: Letter 612 792 0 () ()\n", ""), "names no media"},
        {"an undeclared resource", Replaced("procset Test 1 0\n%%EndComments", "(none)\n%%EndComments"),
         "not declared as supplied"},
        {"pages out of order", Replaced("%%Page: 2 2", "%%Page: 2 3"), "page ordinal 3"},
        {"no setup", Replaced("%%BeginSetup\n%%EndSetup\n", ""), "no setup section"},
    };
    for (const Case& c : cases) {
        const dsc::Report report = dsc::Check(c.job);
        EXPECT_NE(report.Text().find(c.problem), std::string::npos) << c.what << ":\n" << report.Text();
    }
}

}  // namespace
