// An independent reader, written in Python with only struct, walks a file the program wrote and
// must find what the document holds.

#include "document/rich_document.h"
#include "support/test_paths.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the Python script through the shell and returns what it printed. Standard error is folded
// into the same text and the exit status is not looked at, so a missing script or a Python
// traceback shows up as a mismatch in the caller's comparison.
std::string RunReader(const std::string& path)
{
    // Both paths are quoted so that spaces in a folder name do not split them into several
    // arguments.
    const std::string command = std::string("python3 \"") + SCHEMOGRAPH_TEST_DATA +
                                "/../document/tools/read_flat_file.py\" \"" +
                                path + "\" 2>&1";
    // pclose as the deleter closes the pipe and waits for the child on each way out of the
    // function.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return "cannot run python3";
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), read);
    return output;
}

TEST(FlatFilePythonReaderTest, AgreesWithTheWriter)
{
    RegisterCompoundStorageProvider();
    CScratchFolder folder;
    CSchematDoc document;
    rich_document::Build(document);
    const std::string path = folder.File("python.sgd");
    ASSERT_TRUE(document.OnSaveDocument(path.c_str()));

    std::ostringstream setup;
    // The scale sits in five fraction digits of the page setup number, as in -41221.00075, so five
    // fixed digits show it whole.
    setup.precision(5);
    setup << std::fixed << document.PackPageSetup();
    // The order matters, since the text is compared as one string. COLORREF keeps red in the low
    // byte, so RGB(1, 2, 3) appears as 030201. A block is shown as tag:size.
    const std::vector<std::string> expected = {
        "format=37",
        "flags=0",
        "magic=SCHEMAT",
        "pages=3",
        "page0=0,First,20",
        "page1=1,Second,5",
        "page2=4,,0",
        "figures1=3",
        "figures2=6",
        "figures3=5",
        "figures4=1",
        "figures5=2",
        "figures6=1",
        "figures7=2",
        "units=8",
        "pagesetup=" + setup.str(),
        "pageoffset=0",
        "grid=0,0,0,0",
        "gridoptions=1,1,1,0",
        "snap=1,0,1,0,1,0,0,1",
        "glue=1,0,1,0,0,1",
        "showgrid=1",
        "pagebreaks=0",
        "fonts=0:Arial:0;1:Courier New:0;2:Symbol:2",
        "orientation=1",
        "shadow=20,20",
        "scale=1:50",
        "scalefactor=50",
        "tolerance=15",
        "author=Author",
        "preset=11",
        "papersize=1",
        "title=Plan",
        "paperfamily=2",
        "scalemode=1",
        "page=2100,2970",
        "layer=3",
        "layers=Layer 1/1/0,Layer 2/1/0,Layer 3/1/0,Walls/1/1,Layer 5/1/0,Layer 6/1/0,Layer 7/1/0,"
        "Layer 8/1/0,Layer 9/1/0",
        "color5=030201",
        "guides=1,1",
        "undo=50",
        "blocks=17:11,-3:0",
        "left=0",
    };
    std::string joined;
    for (const std::string& line : expected)
        joined += line + "\n";
    EXPECT_EQ(RunReader(path), joined);
}

} // namespace
