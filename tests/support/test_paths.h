#pragma once

// Where the tests find their data, the shared corpus and the built program. The folders are
// compiled into one support file only, so that every other test source compiles the same in
// every checkout and the compiler cache can share it.
namespace testpaths {
const char* DataFolder();
const char* CorpusFolder();
const char* ProgramFile();
}  // namespace testpaths

#define SCHEMOGRAPH_TEST_DATA (::testpaths::DataFolder())
#define SCHEMOGRAPH_CORPUS (::testpaths::CorpusFolder())
#define SCHEMOGRAPH_PROGRAM (::testpaths::ProgramFile())
