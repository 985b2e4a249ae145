/*
 * Turns three path macros into functions, so that callers need only link.
 */
#include "test_paths.h"

namespace testpaths {

const char* DataFolder() { return SCHEMOGRAPH_TEST_DATA_FOLDER; }

const char* CorpusFolder() { return SCHEMOGRAPH_CORPUS_FOLDER; }

const char* ProgramFile() { return SCHEMOGRAPH_PROGRAM_FILE; }

}  // namespace testpaths
