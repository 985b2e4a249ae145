#pragma once

#include <string>

class CDxfImporter;
class CDxfScanner;
class CDxfTrace;

/// Why and where a DXF file was refused.
struct CDxfParseError {
    std::string message;
    int line = 0; // the line counter after the token at which reading stopped
};

/// Reads the scanner's input to 0 EOF: header variables, classes, tables, block definitions,
/// entities and objects, handing values and ends of records to the importer in file order.
/// Group codes that the construct being read does not list are passed over with their values
/// (each code named once on the trace), as are sections and entity, table-record and object
/// types the reader does not know. Returns 0 when the file was accepted and 1 when its structure
/// is broken: a section or table not closed, a type where none may stand, an unreadable value,
/// input ending before 0 EOF; the report "parse error" (or the scanner's reason) goes to the
/// trace's error stream with the line counter after the offending token.
int DxfParse(CDxfScanner& scanner, CDxfImporter& importer, CDxfTrace& trace,
             CDxfParseError* error = nullptr);
