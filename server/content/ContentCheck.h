#pragma once
// Validation of a content file (the static data object's "data": an object of data sets)
// by the rules the game's loader and its rules rely on: every data set present, required
// fields of the right kinds, distinct city levels, level records up to the XP cap,
// collections keyed by cities, items of existing collections, known store categories,
// currencies and images, slot symbols from the reel's symbol list, the fixed product keys.
#include <string>
#include <vector>

#include "server/Json.h"

namespace Kestrix::Server {

struct ContentProblem {
    std::string dataSet;
    std::string record;  // empty for a problem of the whole data set
    std::string field;   // empty for a problem of the whole record
    std::string message;

    // "DataSet/record/field: message", leaving out the empty parts.
    std::string ToString() const;
};

std::vector<ContentProblem> CheckContent(const Json& content);

// Reads a content file; throws std::runtime_error when it cannot be read or is not JSON.
Json ReadContentFile(const std::string& path);

}  // namespace Kestrix::Server
