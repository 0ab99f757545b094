// CSV fields and rows: quoting by RFC 4180 and formula starts made inert, as a table of cases.
#include "server/core/csv.h"

#include <gtest/gtest.h>

namespace vakor {
namespace {

// Formula characters count only in first place, so "a=b", "09-12" and " =1" stay bare. A carriage
// return shows both rules: at the end it brings quotes alone, at the start quotes and an
// apostrophe.
TEST(CsvField, QuotesWhatMustBeQuotedAndDisarmsFormulas) {
    struct Case {
        std::string_view text, expected;
    };
    for (const Case& c : {
             Case{"", ""},
             Case{"plain", "plain"},
             Case{"تماس ورودی", "تماس ورودی"},
             Case{"1403/01/05", "1403/01/05"},
             Case{"a,b", "\"a,b\""},
             Case{"say \"hi\"", "\"say \"\"hi\"\"\""},
             Case{"\"", "\"\"\"\""},
             Case{"line1\nline2", "\"line1\nline2\""},
             Case{"line1\r\nline2", "\"line1\r\nline2\""},
             Case{"ends\r", "\"ends\r\""},
             Case{"=SUM(A1:A9)", "\"'=SUM(A1:A9)\""},
             Case{"+989121234567", "\"'+989121234567\""},
             Case{"-5", "\"'-5\""},
             Case{"@cmd", "\"'@cmd\""},
             Case{"\tstart", "\"'\tstart\""},
             Case{"\rstart", "\"'\rstart\""},
             Case{"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
             Case{"a=b", "a=b"},
             Case{"09-12", "09-12"},
             Case{" =1", " =1"},
             Case{"'quoted'", "'quoted'"},
         }) {
        // The input is printed on failure, since all cases share this one line.
        EXPECT_EQ(csvField(c.text), c.expected) << c.text;
    }
}

TEST(CsvRow, JoinsFieldsWithCommasAndEndsWithCrlf) {
    // Starts with text already in place to prove that rows are appended, not written over it.
    std::string out = "head\r\n";
    appendCsvRow(out, {"1", "a,b", "", "=x", "نام"});
    EXPECT_EQ(out, "head\r\n1,\"a,b\",,\"'=x\",نام\r\n");
    std::string empty;
    // A row without fields still gets its line end, while an empty field inside a row shows as two
    // commas in a row.
    appendCsvRow(empty, {});
    EXPECT_EQ(empty, "\r\n");
}

}  // namespace
}  // namespace vakor
