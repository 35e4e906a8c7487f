// The consistency check of the current document's page and item structure,
// run by tests after every operation: every item on exactly one spread,
// page counts, numbers and labels consistent, spreads within the widest
// allowed, groups and text chain links symmetric.
#pragma once

#include <string>
#include <vector>

// The problems found, one line each; empty when the document is consistent.
std::vector<std::string> CheckDocumentStructure();
