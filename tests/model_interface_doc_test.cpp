// docs/model-interface.md against the tree: every excerpt it shows is in the
// file it names, and every host service the header declares is in its table
// and has its comment in the header.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "temp_dir.h"

namespace {

// Set by the build, so the files are found whatever directory the tests run in.
const std::string kRoot = AMS_SOURCE_DIR;

TEST(ModelInterfaceDoc, ExcerptsAreInTheFilesTheyName)
{
    const std::string doc = ams_test::read_file(kRoot + "/docs/model-interface.md");
    ASSERT_FALSE(doc.empty());
    const std::string marker = "<!-- excerpt: ";
    int excerpts = 0;
    for (size_t at = doc.find(marker); at != std::string::npos; at = doc.find(marker, at + 1)) {
        const size_t name_end = doc.find(" -->", at);
        const std::string path = doc.substr(at + marker.size(), name_end - at - marker.size());
        // Skips the rest of the opening fence's line, so a language tag there does not become part
        // of the excerpt.
        const size_t fence = doc.find('\n', doc.find("```", name_end)) + 1;
        const size_t close = doc.find("\n```", fence);
        ASSERT_NE(close, std::string::npos) << path;
        // `close` is the newline before the closing fence; the +1 keeps it, so the excerpt's last
        // line must match to its end.
        const std::string excerpt = doc.substr(fence, close - fence + 1);
        const std::string file = ams_test::read_file(kRoot + "/" + path);
        EXPECT_NE(file.find(excerpt), std::string::npos) << path << " has no\n" << excerpt;
        ++excerpts;
    }
    // Guards the loop: if the marker were spelled differently in the document, nothing would be
    // compared and the test would pass.
    EXPECT_GE(excerpts, 4);
}

TEST(ModelInterfaceDoc, EveryServiceIsDocumentedAndCommented)
{
    const std::string doc = ams_test::read_file(kRoot + "/docs/model-interface.md");
    std::istringstream header(ams_test::read_file(kRoot + "/host/ams_host_services.h"));
    // Captures the last word before the first parenthesis, so "AMS_HOST_API double VPin(" gives
    // VPin. The declaration's start and its name must share a line.
    const std::regex declaration(R"(^AMS_HOST_API [^(]*[ *]([A-Za-z_]+)\()");
    std::string line, previous;
    int services = 0;
    while (std::getline(header, line)) {
        std::smatch m;
        if (std::regex_search(line, m, declaration)) {
            ++services;
            const std::string name = m[1];
            EXPECT_NE(doc.find("| `" + name + "` |"), std::string::npos) << name << " is not in the table";
            EXPECT_EQ(previous.substr(previous.size() - 2), "*/") << name << " has no comment above it";
        }
        previous = line;
    }
    // An exact count, to be changed with the header; it also shows when the pattern stops matching
    // a declaration.
    EXPECT_EQ(services, 19);
}

} // namespace
