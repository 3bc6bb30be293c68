// What the server does with its store before it takes a run.
#pragma once

#include <cstdint>
#include <string>

#include "server/store.h"

namespace server {

// Runs stored before runs were told apart by what was played have no play.
// Those of the days still open for submissions (`today` and the day before)
// are given theirs by replaying their recordings, so that a copy of one of
// them is refused too; older days take no run and are left as they are. A
// run that plays the same game as an earlier one of its day was stored before
// copies were refused: it is kept and marked "copy ID" (its own id). `note`
// tells what was done, for the start-up line; false on a database error.
bool identifyOpenRuns(Store& store, std::int64_t today, std::string& note, std::string& error);

}  // namespace server
