// The layers of the house, and the test that keeps them: every quoted include names its folder, and
// a folder includes only itself and the folders the table below allows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The one place that states the layers: each folder may include its own headers and those of the
// folders listed beside it; every other direction is forbidden. A new folder gets a row here.
const std::map<std::string, std::set<std::string>> allowedIncludes = {
    {"device", {}},                         // the link to the board, below everything
    {"sim", {"device"}},                    // the simulated board behind the driver API
    {"usbsim", {"device", "sim"}},          // the simulated board behind an emulated USB bridge
    {"dialogs", {}},                        // the seam for message boxes and file dialogs
    {"resources", {}},                      // the image bundle
    {"acquisition", {"device"}},            // the pipeline speaks to its front end by signals only
    {"session", {"device", "acquisition"}}, // one board: open, settings, restore, capture, recording plan
    {"runstate", {"device", "acquisition", "session"}}, // the main window's board under its own names
    {"measure", {"device", "acquisition", "dialogs"}},  // measurements over published frames
    {"controls", {"device", "dialogs"}},                // settings file and the main window's dialogs
    {"developer", {"device", "session", "runstate", "dialogs"}},
    {"app",
     {"device", "session", "runstate", "dialogs", "resources", "acquisition", "measure", "controls",
      "developer", "sim"}},
    {"acquire",
     {"device", "acquisition", "session", "measure", "sim"}}, // quorin-acquire, the headless front end
    {"python", {"device", "acquisition", "session", "measure", "sim"}}, // the quorin Python module
    {"bench", {"device", "acquisition", "session", "measure", "sim", "usbsim"}},
    {"tests",
     {"device", "session", "runstate", "sim", "usbsim", "dialogs", "resources", "acquisition", "measure",
      "controls", "developer", "app", "acquire", "tools"}},
    {"tools", {}},
};

struct Violation {
    std::string file; // relative to the root
    int line;
    std::string what;
};

bool isSource(const fs::path& p) {
    const auto ext = p.extension();
    return ext == ".h" || ext == ".cpp";
}

bool isBuildOutput(const std::string& name) {
    return name.rfind("build", 0) == 0 || name.front() == '.';
}

std::vector<Violation> checkFile(const fs::path& root, const fs::path& file, const std::string& folder) {
    static const std::regex quotedInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Violation> found;
    std::ifstream in(file);
    const auto rel = fs::relative(file, root).generic_string();
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch m;
        if (!std::regex_search(text, m, quotedInclude))
            continue;
        const std::string target = m[1];
        const auto slash = target.find('/');
        const auto targetFolder = slash == std::string::npos ? std::string() : target.substr(0, slash);
        if (!allowedIncludes.count(targetFolder))
            found.push_back({rel, line, "includes \"" + target + "\", which does not name its folder"});
        else if (targetFolder != folder && !allowedIncludes.at(folder).count(targetFolder))
            found.push_back(
                {rel, line,
                 "includes " + target + ": " + folder + "/ may not include " + targetFolder + "/"});
    }
    return found;
}

// Every source under the root, checked against the table; a folder with sources that the table does
// not know is a violation too.
std::vector<Violation> layeringViolations(const fs::path& root) {
    std::vector<Violation> found;
    for (const auto& top : fs::directory_iterator(root)) {
        const auto folder = top.path().filename().string();
        if (!top.is_directory() || isBuildOutput(folder))
            continue;
        const bool known = allowedIncludes.count(folder) > 0;
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file() || !isSource(entry.path()))
                continue;
            if (!known) {
                found.push_back({fs::relative(entry.path(), root).generic_string(), 0,
                                 "lies in " + folder + "/, which has no row in the layering table"});
                continue;
            }
            for (auto& v : checkFile(root, entry.path(), folder))
                found.push_back(std::move(v));
        }
    }
    return found;
}

std::string describe(const std::vector<Violation>& violations) {
    std::string text;
    for (const auto& v : violations)
        text += v.file + ":" + std::to_string(v.line) + " " + v.what + "\n";
    return text;
}

TEST(Layering, TheSourceTreeKeepsItsLayers) {
    const auto violations = layeringViolations(QUORIN_SOURCE_DIR);
    EXPECT_TRUE(violations.empty()) << describe(violations);
}

// A small tree with one file per case shows what the check catches and what it lets through.
class LayeringFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() /
            ("quorin-layers-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }

    fs::path root_;
};

TEST_F(LayeringFixture, AllowedDirectionsAndSystemHeadersPass) {
    write("device/Link.h", "#pragma once\n#include <vector>\n");
    write("runstate/State.cpp", "#include \"runstate/State.h\"\n#include \"session/Board.h\"\n");
    write("session/Board.cpp", "#include \"acquisition/Loop.h\"\n#include \"device/Link.h\"\n");
    write("acquisition/Loop.cpp", "#include \"device/Link.h\"\n#include <QImage>\n");
    write("app/Window.cpp", "#include \"acquisition/Loop.h\"\n#include \"controls/Panel.h\"\n");
    write("build-asan/generated/moc_Window.cpp", "#include \"Window.h\"\n");
    EXPECT_TRUE(layeringViolations(root_).empty()) << describe(layeringViolations(root_));
}

TEST_F(LayeringFixture, EachForbiddenDirectionIsReported) {
    struct Case {
        const char* file;
        const char* include;
    };
    const Case cases[] = {
        {"device/Link.cpp", "acquisition/Loop.h"},     {"device/Link2.cpp", "sim/Board.h"},
        {"runstate/State.cpp", "app/Window.h"},        {"sim/Board.cpp", "controls/Panel.h"},
        {"acquisition/Loop.cpp", "app/Window.h"},      {"acquisition/Loop2.cpp", "developer/View.h"},
        {"acquisition/Loop3.cpp", "controls/Panel.h"}, {"acquisition/Loop4.cpp", "runstate/State.h"},
        {"session/Board.cpp", "runstate/State.h"},
    };
    for (const auto& c : cases)
        write(c.file, std::string("#include \"") + c.include + "\"\n");

    const auto violations = layeringViolations(root_);
    ASSERT_EQ(violations.size(), std::size(cases)) << describe(violations);
    for (const auto& c : cases) {
        const auto hit = std::find_if(violations.begin(), violations.end(),
                                      [&](const Violation& v) { return v.file == c.file && v.line == 1; });
        EXPECT_NE(hit, violations.end()) << c.file << " including " << c.include << " was not reported";
    }
}

TEST_F(LayeringFixture, IncludesWithoutTheirFolderAndUnknownFoldersAreReported) {
    write("acquisition/Loop.cpp", "// a comment line\n#include \"Loop.h\"\n");
    write("attic/Old.cpp", "#include <cstdio>\n");
    const auto violations = layeringViolations(root_);
    ASSERT_EQ(violations.size(), 2u) << describe(violations);
    EXPECT_NE(describe(violations)
                  .find("acquisition/Loop.cpp:2 includes \"Loop.h\", which does not name its folder"),
              std::string::npos)
        << describe(violations);
    EXPECT_NE(describe(violations).find("attic/Old.cpp"), std::string::npos);
}

} // namespace
