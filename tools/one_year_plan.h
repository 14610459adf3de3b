// The reading plan the door ships: every chapter of the Bible once, in
// order, spread evenly over the days of a year.
#pragma once

#include <string>

namespace one_year_plan {

/// The plan file's text for `days` days (365 for the shipped plan).
std::string Text(int days);

/// How many chapters book `book` (1 to 66) has; 0 for another number.
int ChaptersOf(int book);

}  // namespace one_year_plan
