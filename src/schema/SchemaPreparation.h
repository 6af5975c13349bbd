#pragma once

#include "layout/LayoutRandom.h"
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <functional>
#include <vector>

namespace ketterly {

// Turns the tables as read into the tables the diagram shows (same length and order): keys
// inferred from names when the file declares none, a domain colour each, a position each.
// `stopRequested` may cut the layout short, for tables to be thrown away (see layoutTables).
std::vector<TableSchema> prepareTables(std::vector<TableSchema> tables,
                                       const LayoutConfiguration& configuration, LayoutRandom& random,
                                       const std::function<bool()>& stopRequested = {});

} // namespace ketterly
