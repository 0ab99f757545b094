/*
 * Runs parseCommandLine on argument lists built in place and compares the outcome, port and flags,
 * and checks that the usage text names some of the options. Every list begins with a program name,
 * because parsing starts at index 1. The first test covers the forms of -port and the refusals,
 * the other two the flags that may stand beside it.
 */
#include "server/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vakor {
namespace {

TEST(CommandLine, ParsesThePortOptionAndRefusesTheRest) {
    using O = CommandLine::Outcome;
    // `port` is compared only when the outcome is Run; in the other rows it is a filler.
    struct Case {
        std::vector<const char*> args;
        O outcome;
        int port;
    };
    for (const Case& c : {
             // The program name alone must give the defaults.
             Case{{"srv"}, O::Run, 5000},
             Case{{"srv", "-port", "8081"}, O::Run, 8081},
             Case{{"srv", "-port=8082"}, O::Run, 8082},
             Case{{"srv", "--port", "8083"}, O::Run, 8083},
             Case{{"srv", "-h"}, O::Help, 5000},
             Case{{"srv", "-port", "word"}, O::Invalid, 0},
             Case{{"srv", "-port"}, O::Invalid, 0},
             Case{{"srv", "-port", "70000"}, O::Invalid, 0},
             Case{{"srv", "-port", "80x"}, O::Invalid, 0},
             Case{{"srv", "-verbose"}, O::Invalid, 0},
             Case{{"srv", "extra"}, O::Invalid, 0},
         }) {
        // The lists have no closing null pointer, which argv normally has; the parser stays within
        // argc.
        CommandLine parsed = parseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(parsed.outcome, c.outcome) << c.args.size() << " " << c.args.back();
        if (c.outcome == O::Run) {
            EXPECT_EQ(parsed.port, c.port);
        }
    }
}

}  // namespace
}  // namespace vakor

namespace vakor {
namespace {

TEST(CommandLine, CheckSqlIsAFlagBesideThePort) {
    std::vector<const char*> both{"VakorWebServer", "-check-sql", "-port", "8081"};
    CommandLine parsed = parseCommandLine(static_cast<int>(both.size()), both.data());
    EXPECT_EQ(parsed.outcome, CommandLine::Outcome::Run);
    EXPECT_TRUE(parsed.checkSql);
    EXPECT_EQ(parsed.port, 8081);
    // A value on a flag has to be refused rather than ignored, even one that seems to agree with
    // it.
    std::vector<const char*> valued{"VakorWebServer", "--check-sql=yes"};
    EXPECT_EQ(parseCommandLine(static_cast<int>(valued.size()), valued.data()).outcome, CommandLine::Outcome::Invalid);
    std::vector<const char*> plain{"VakorWebServer"};
    EXPECT_FALSE(parseCommandLine(1, plain.data()).checkSql);
    EXPECT_NE(optionSummary("VakorWebServer").find("-check-sql"), std::string::npos);
}

TEST(CommandLine, ServiceOptionsAreFlagsBesideThePort) {
    struct Case {
        std::vector<const char*> args;
        CommandLine::Service service;
    };
    // The rows put -port after a service flag in both its forms, and the last one shows that the
    // port alone selects no service.
    const Case cases[] = {
        {{"VakorWebServer", "-install-service", "-port", "8080"}, CommandLine::Service::Install},
        {{"VakorWebServer", "--remove-service"}, CommandLine::Service::Remove},
        {{"C:\\Vakor\\VakorWebServer.exe", "-service", "-port=8080"}, CommandLine::Service::Run},
        {{"VakorWebServer", "-port", "8080"}, CommandLine::Service::None},
    };
    for (const auto& c : cases) {
        CommandLine parsed = parseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        // Every row has at least two arguments, so args[1] can label a failure.
        EXPECT_EQ(parsed.outcome, CommandLine::Outcome::Run) << c.args[1];
        EXPECT_EQ(parsed.service, c.service) << c.args[1];
    }
    std::vector<const char*> valued{"VakorWebServer", "-service=yes"};
    EXPECT_EQ(parseCommandLine(static_cast<int>(valued.size()), valued.data()).outcome, CommandLine::Outcome::Invalid);
    EXPECT_NE(optionSummary("VakorWebServer").find("-install-service"), std::string::npos);
}

}  // namespace
}  // namespace vakor
