#pragma once

// A small JSON document builder: objects keep their keys in insertion order and numbers are
// written in the shortest form that reads back to the same double.

#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"
#include "model/SchemaDifference.h"

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ketterly {

class AppState;

class Json {
  public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default; // null
    Json(std::nullptr_t) {}
    Json(bool value) : value_(value) {}
    Json(double value) : value_(value) {}
    Json(int value) : value_(static_cast<double>(value)) {}
    Json(std::string value) : value_(std::move(value)) {}
    Json(const char* value) : value_(std::string(value)) {}
    Json(Array value) : value_(std::move(value)) {}
    Json(Object value) : value_(std::move(value)) {}

    // Indented with two spaces; arrays holding only scalars stay on one line.
    std::string serialize() const;
    // The same, appended to `out` as a value nested `depth` levels deep, without the final newline.
    void write(std::string& out, int depth) const;

  private:
    bool isScalar() const;
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value_ = nullptr;
};

// A document as the --json command prints it.
Json documentJson(const DatabaseSchema& schema, const std::vector<RoutedEdge>& routedEdges,
                  SourceType sourceType, LayoutDirection direction, TableDetail detail);
// The same text as documentJson(...).serialize(), appended to `out` one table and one edge at a
// time: a large schema's document never stands whole in memory beside its text.
void writeDocumentJson(std::string& out, const DatabaseSchema& schema,
                       const std::vector<RoutedEdge>& routedEdges, SourceType sourceType,
                       LayoutDirection direction, TableDetail detail);
// The loaded document of `state` as the --json command prints it.
Json documentJson(const AppState& state);

// The difference of two documents as the --diff command prints it; `oldName` and `newName` are
// their fileNames.
Json differenceJson(const SchemaDifference& difference, const std::string& oldName,
                    const std::string& newName);

} // namespace ketterly
